#pragma once

#include "controls/ModTarget.h"
#include "engine/ContextAdapter.h"

/** A module's title in white, left-aligned in the theme's font at nine tenths of its height. */
class ModuleLabel : public juce::Component, public maybeUpdater
{
public:
    ModuleLabel (ContextAdapter context, juce::String text);

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::String text;
    ContextAdapter context;
};

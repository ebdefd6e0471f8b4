#pragma once

#include "editor/PanelHolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class VellumbraAudioProcessor;

/** The window's size limits and first size, all derived from one screen area (the basis). */
struct EditorSizing
{
    /** Width divided by height, kept through every resize. */
    static constexpr double aspectRatio = 1.4717477560043335;
    /** The same ratio in single precision, for the first height. */
    static constexpr float aspectRatioF = 1.4717478f;
    /** The basis used when the desktop reports no display at all. */
    static constexpr int fallbackWidth = 1920;
    static constexpr int fallbackHeight = 1050;

    int minimumWidth = 0;
    int minimumHeight = 0;
    int maximumHeight = 0;
    int startWidth = 0;
    int startHeight = 0;

    /** Limits and first size for a basis of width x height (a display's user area).

        On a display so wide that the window at its maximum height would still be narrower than
        the minimum width, the minimum width is lowered to what the maximum height allows, so the
        limits can be met with the ratio kept; and the first size is brought inside the limits. */
    static EditorSizing forBasis (int width, int height);

    /** The user area the window is sized from: the primary display's, else the first of all
        displays', else none. */
    static std::optional<juce::Rectangle<int>> basisArea (const juce::Displays::Display* primary,
                                                          const juce::Array<juce::Displays::Display>& all);

    /** forBasis on the basis area, or on the fallback basis without a display. */
    static EditorSizing forDisplays (const juce::Displays& displays);

    /** Sets the ratio and limits on a constrainer; the maximum width stays unlimited. */
    void applyTo (juce::ComponentBoundsConstrainer& constrainer) const;
};

/** The one window of the plug-in: the panel holder at its full size, resizable by the host and by
    a corner, at a fixed ratio. */
class VellumbraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VellumbraAudioProcessorEditor (VellumbraAudioProcessor& processorToEdit);
    ~VellumbraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The adapter every control, shape and updater of this editor gets a copy of. */
    static ContextAdapter contextFor (VellumbraAudioProcessor& processorToEdit);

    VellumbraAudioProcessor& processorRef;
    PanelHolder holder;
    juce::ComponentBoundsConstrainer constrainer;
};

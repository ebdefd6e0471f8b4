#pragma once

#include "controls/LED.h"
#include "engine/ContextAdapter.h"

#include <array>
#include <memory>

/** The Quillet sequencer's register: a 4 by 4 grid of red lamps, one per bit of the register's
    low 16 bits. Its updater turns each lamp on or off from one bit; lamps 16 to 31 exist for the
    updater's indices but get no bounds and stay unseen. Message thread only.
*/
class QuilletViz : public juce::Component, public maybeUpdater
{
public:
    static constexpr int numLamps = 32;

    explicit QuilletViz (ContextAdapter context);

    /** Passes each lamp its turn: only the lamps that change repaint. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ContextAdapter context;
    std::array<std::unique_ptr<LED>, numLamps> leds;
};

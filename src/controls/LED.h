#pragma once

#include "controls/ModTarget.h"
#include "controls/PaintCache.h"

/** A round lamp with a two-paint fade between off and on.

    turnOn and turnOff only start a fade; each paint moves the fade one step, and the lamp keeps
    asking for repaints (through maybeRepaint) until it is steady. A step that would paint the
    colour already shown (a lamp turned off and straight back on within one pass) is taken without
    a paint. Owned by the cable handles, the step sliders, the quantiser panel and the register
    display. Message thread only.
*/
class LED : public juce::Component, public maybeUpdater
{
public:
    enum class State
    {
        on = 0,
        off = 1,
        turningOn = 2,
        turningOff = 3
    };

    explicit LED (juce::Colour onColour);

    /** Starts fading on from off or from a fade towards off; otherwise does nothing. */
    void turnOn();
    /** Starts fading off from on or from a fade towards on; otherwise does nothing. */
    void turnOff();

    /** Repaints while the next paint would show another colour than the last one; a step that
        would not change the colour is taken here, and a steady lamp stops asking. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The lamp rectangle inside the given bounds: the bottom square of a tall area. */
    static juce::Rectangle<float> lampArea (juce::Rectangle<float> bounds);

    juce::Colour offColour { 0xff263238 };
    juce::Colour onColour;
    State state = State::off;
    float level = 0.0f;
    float step = 0.5f;
    bool needsRepaint = true;

private:
    struct Step
    {
        State state;
        float level;
        juce::Colour colour;
        bool settles;
    };

    /** The state, level and colour the next paint moves to, and whether it clears needsRepaint. */
    Step nextStep() const;

    static constexpr float rimThickness = 0.5f;

    juce::Colour shown;
    bool painted = false;
    juce::Path lamp, rim;
    bool rimIsRing = true;
    StrokeCache rimStroke;
};

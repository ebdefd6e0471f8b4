/*
 * Checks the lamp's fade and its drawing by painting it to an image and reading pixels back. A
 * paint also moves a fade along, so the tests use the number and order of paints as their clock: a
 * request only picks a new state and asks for a repaint, and later paints show one step each until
 * needsRepaint goes false. Adding or removing a colour read therefore shifts the checks after it.
 */
#include "controls/LED.h"
#include "UiTestSupport.h"

namespace
{
// Divides each colour channel by 1 + k and cuts off the fraction, leaving alpha alone: with k =
// 0.5, red 0x90 (144) becomes 96 and green 0xee (238) becomes 158.
juce::Colour darker (juce::Colour c, float k)
{
    return juce::Colour ((juce::uint8) (c.getRed() / (1 + k)), (juce::uint8) (c.getGreen() / (1 + k)),
                         (juce::uint8) (c.getBlue() / (1 + k)), c.getAlpha());
}

juce::Colour centreColour (LED& led)
{
    const auto image = paintToImage (led);
    // Half a width up from the bottom is the middle of the lamp square, also in a component taller
    // than it is wide; at 20 x 20 this is pixel (10, 10).
    return image.getPixelAt (led.getWidth() / 2, led.getHeight() - led.getWidth() / 2);
}

TEST (LedFade, TurningOnDimsThenLightsThenSettles)
{
    const juce::Colour on (0xff90ee90);
    LED led (on);
    led.setSize (20, 20);
    paintToImage (led);
    ASSERT_FALSE (led.needsRepaint);

    led.turnOn();
    EXPECT_TRUE (led.needsRepaint);
    EXPECT_PRED2 (sameColour, centreColour (led), darker (on, 0.5f));
    EXPECT_FLOAT_EQ (led.level, 0.5f);
    EXPECT_TRUE (led.needsRepaint);
    EXPECT_PRED2 (sameColour, centreColour (led), on);
    EXPECT_EQ (led.state, LED::State::on);
    EXPECT_TRUE (led.needsRepaint);
    EXPECT_PRED2 (sameColour, centreColour (led), on);
    EXPECT_FALSE (led.needsRepaint);
}

// The fade out mirrors the fade in: a lamp on its way out never flashes back to full brightness.
TEST (LedFade, TurningOffOnlyDimsOnItsWayOut)
{
    const juce::Colour on (0xffff0000);
    LED led (on);
    led.setSize (20, 20);
    led.turnOn();
    paintToImage (led);
    paintToImage (led);
    ASSERT_EQ (led.state, LED::State::on);

    led.turnOff();
    EXPECT_PRED2 (sameColour, centreColour (led), darker (on, 0.5f));
    // k = 1 halves the channels, so red 255 goes to 127; the off colour appears one paint later,
    // although the state is off already.
    EXPECT_PRED2 (sameColour, centreColour (led), darker (on, 1.0f));
    EXPECT_EQ (led.state, LED::State::off);
    EXPECT_FLOAT_EQ (led.level, 0.0f);
    EXPECT_TRUE (led.needsRepaint);
    EXPECT_PRED2 (sameColour, centreColour (led), led.offColour);
    EXPECT_FALSE (led.needsRepaint);
}

TEST (LedFade, RepeatedRequestsDoNotRestartAFade)
{
    struct Case
    {
        LED::State from;
        bool turnOn;
        LED::State expected;
    };
    const Case cases[] = {
        { LED::State::on, true, LED::State::on },
        { LED::State::turningOn, true, LED::State::turningOn },
        { LED::State::off, true, LED::State::turningOn },
        { LED::State::turningOff, true, LED::State::turningOn },
        { LED::State::off, false, LED::State::off },
        { LED::State::turningOff, false, LED::State::turningOff },
        { LED::State::on, false, LED::State::turningOff },
        { LED::State::turningOn, false, LED::State::turningOff }
    };

    for (const auto& c : cases)
    {
        LED led (juce::Colours::red);
        led.state = c.from;
        // A level in mid-fade shows that a request changes state and flag but leaves the level to
        // the paints.
        led.level = 0.5f;
        led.needsRepaint = false;
        c.turnOn ? led.turnOn() : led.turnOff();
        EXPECT_EQ (led.state, c.expected) << int (c.from) << " " << c.turnOn;
        EXPECT_EQ (led.needsRepaint, c.from != c.expected) << int (c.from) << " " << c.turnOn;
        EXPECT_FLOAT_EQ (led.level, 0.5f);
    }
}

// Polling: the lamp asks for exactly as many repaints as its fade has steps, counted in passes.
TEST (LedFade, AFadeNeedsThreePassesThenStopsRepainting)
{
    LED led (juce::Colours::red);
    led.setSize (20, 20);
    paintToImage (led);
    led.turnOn();

    int passesWithRepaint = 0;
    // Ten passes are more than the fade needs, so a lamp that kept asking would be counted above
    // three.
    for (int pass = 0; pass < 10; ++pass)
    {
        if (led.needsRepaint)
        {
            ++passesWithRepaint;
            paintToImage (led);
        }
    }
    EXPECT_EQ (passesWithRepaint, 3);
}

TEST (LedGeometry, ATallLampSitsAsASquareAtTheBottomWithAGreyRim)
{
    LED led (juce::Colours::red);
    led.setSize (10, 30);
    const auto lamp = LED::lampArea (led.getLocalBounds().toFloat());
    // The inset is 5% of the width on each side: 0.5 of 10 leaves 9, and 2 of 40 leaves the 36 of
    // the larger lamp below.
    EXPECT_FLOAT_EQ (lamp.getX(), 0.5f);
    EXPECT_FLOAT_EQ (lamp.getWidth(), 9.0f);
    EXPECT_FLOAT_EQ (lamp.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (lamp.getBottom(), 29.5f);
    const auto small = paintToImage (led);
    EXPECT_PIXEL (small, 5, 25, led.offColour);
    EXPECT_PIXEL (small, 5, 10, juce::Colour (0xff123456));

    LED big (juce::Colours::red);
    big.setSize (40, 100);
    const auto image = paintToImage (big);
    const juce::Colour backdrop (0xff123456);
    // The lamp square spans y 62..98: above it nothing is drawn, inside it the off colour.
    EXPECT_PIXEL (image, 20, 50, backdrop);
    EXPECT_PIXEL (image, 20, 80, big.offColour);
    // The rim is a thin grey line on the square's edge: at its centre the pixel moves towards grey.
    const auto rim = image.getPixelAt (2, 80);
    EXPECT_NE (rim.getARGB(), backdrop.getARGB());
}
} // namespace

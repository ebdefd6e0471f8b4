/*
 * Checks a mixin that keeps its wiring in the component's own property set, so that others can
 * read and change it without knowing the mixin's type: setting "modulation drag" there is enough
 * to make the next paint draw the orange frame.
 */
#include "controls/ModTarget.h"
#include "UiTestSupport.h"

namespace
{
struct Target : juce::Component, ModDragTarget
{
    // Component comes first in the base list, so it is built before the mixin receives it.
    Target() : ModDragTarget (this) {}
    void paint (juce::Graphics& g) override { dragPaint (g); }
};

TEST (WiringProperties, TheMixinReadsAndWritesTheComponentsProperties)
{
    Target t;
    EXPECT_TRUE (t.getSourceID().isEmpty());
    EXPECT_FALSE (t.shouldDragPaint());
    EXPECT_FALSE (t.getProperties().contains ("param id"));

    t.setDragParamID ("LFO Rate 1");
    t.setSourceID ("LFO1");
    EXPECT_EQ (t.getProperties()["param id"].toString(), "LFO Rate 1");
    EXPECT_EQ (t.getSourceID(), "LFO1");

    t.getProperties().set ("modulation drag", true);
    EXPECT_TRUE (t.shouldDragPaint());
}

TEST (WiringProperties, AHoveringCableFramesTheComponentInOrange)
{
    Target t;
    t.setSize (40, 30);
    const juce::Colour backdrop (0xff123456);
    EXPECT_PIXEL (paintToImage (t, backdrop), 0, 15, backdrop);

    t.getProperties().set ("modulation drag", true);
    const auto image = paintToImage (t, backdrop);
    EXPECT_PIXEL (image, 0, 15, juce::Colour (0xffffa500));
    EXPECT_PIXEL (image, 20, 29, juce::Colour (0xffffa500));
    EXPECT_PIXEL (image, 20, 15, backdrop);
}
} // namespace

#pragma once

#include "controls/PartInterface.h"
#include "controls/Theme.h"
#include "engine/PartManager.h"

#include <gtest/gtest.h>

/** A second look for the paint tests: every colour differs from the main theme's, so a control
    that paints a hard-coded colour where a theme colour belongs fails in one of the two. */
struct ContrastTheme : MainTheme
{
    juce::Colour textColour() const override { return juce::Colour (0xfff0e000); }
    juce::Colour shapeColour() const override { return juce::Colour (0xff20c0c0); }
    juce::Colour background() const override { return juce::Colour (0xff202060); }
    juce::Colour panelBackground() const override { return juce::Colour (0xff402010); }
    juce::Colour lightBackground() const override { return juce::Colour (0xff606020); }
    juce::Colour value() const override { return juce::Colour (0xffe04080); }
    juce::Colour detailing() const override { return juce::Colour (0xffa0a0ff); }
    juce::Colour modulationColour() const override { return juce::Colour (0xffff6000); }
    juce::Colour waveColour() const override { return juce::Colour (0xffffff00); }
    juce::Colour highlight() const override { return juce::Colour (0xffff00ff); }
    juce::Colour diamond() const override { return juce::Colour (0xff00ffff); }
    juce::Colour knobValueEmpty() const override { return juce::Colour (0xff703030); }
};

inline const juce::String contrastThemeName { "Contrast Theme" };

/** A registry without a matrix, holding the main theme and the contrast theme, and an adapter on
    it. Switch looks with use(). */
struct UiContext
{
    UiContext()
    {
        looks().themes[contrastThemeName] = std::make_unique<ContrastTheme>();
        looks().currentTheme = "Main Theme";
    }

    PartInterface& looks() { return PartInterface::of (registry); }
    void use (const juce::String& themeName) { looks().currentTheme = themeName; }
    Theme& theme() { return currentTheme (adapter); }

    PartManager registry { nullptr };
    ContextAdapter adapter { nullptr, &registry, {}, {} };
};

namespace juce
{
// JUCE's own step of its message loop: delivers one waiting message, or returns false when none waits.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Delivers every message waiting on the message thread (asynchronous updates among them), so a
    test sees what a control would do once the message loop has run. */
inline void deliverPendingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** The two looks every paint test runs in. */
inline const juce::StringArray bothThemes { "Main Theme", contrastThemeName };

/** Paints a component (and its children) into an opaque image over a known backdrop, so that
    untouched pixels are recognisable. A scale above 1 magnifies the drawing, so that a stroke one
    unit wide covers whole pixels at its centre. */
inline juce::Image paintToImage (juce::Component& c, juce::Colour backdrop = juce::Colour (0xff123456), int scale = 1)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth() * scale), juce::jmax (1, c.getHeight() * scale),
                       true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    c.paintEntireComponent (g, false);
    return image;
}

/** Counts the repaints a component asks for (it must be visible); resizing counts too. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++count, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}

    int count = 0;
};

/** Attaches a repaint counter, owned by the component; take it off with
    setCachedComponentImage (nullptr) before painting the component into an image. */
inline RepaintCounter& countRepaints (juce::Component& c)
{
    auto* counter = new RepaintCounter();
    c.setVisible (true);
    c.setCachedComponentImage (counter);
    return *counter;
}

/** Number of pixels in a rectangle of the image that match a colour. */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> match)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += match (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** A synthetic mouse event on a component, at a position in its own coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, int clicks = 1,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Time now; // no control reads event times
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, clicks, false);
}

/** Whether two colours agree within a small per-channel tolerance (edge anti-aliasing). */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** The two-argument form for EXPECT_PRED2. */
inline bool sameColour (juce::Colour a, juce::Colour b) { return near (a, b); }

inline std::string argb (juce::Colour c) { return c.toDisplayString (true).toStdString(); }

#define EXPECT_PIXEL(image, x, y, colour)                                                                               \
    EXPECT_PRED2 ([] (juce::Colour a, juce::Colour b) { return near (a, b); }, (image).getPixelAt ((x), (y)), (colour)) \
        << "pixel (" << (x) << ", " << (y) << ") is " << argb ((image).getPixelAt ((x), (y))) << ", expected "          \
        << argb (colour)

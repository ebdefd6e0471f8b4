#pragma once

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
        registry.themes[contrastThemeName] = std::make_unique<ContrastTheme>();
        registry.currentTheme = "Main Theme";
    }

    void use (const juce::String& themeName) { registry.currentTheme = themeName; }
    Theme& theme() { return currentTheme (adapter); }

    PartManager registry { nullptr };
    ContextAdapter adapter { nullptr, &registry, {}, {} };
};

/** The two looks every paint test runs in. */
inline const juce::StringArray bothThemes { "Main Theme", contrastThemeName };

/** Paints a component (and its children) into an opaque image of the component's size, over a
    known backdrop so that untouched pixels are recognisable. */
inline juce::Image paintToImage (juce::Component& c, juce::Colour backdrop = juce::Colour (0xff123456))
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    c.paintEntireComponent (g, false);
    return image;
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

#define EXPECT_PIXEL(image, x, y, colour)                                                                         \
    EXPECT_PRED2 ([] (juce::Colour a, juce::Colour b) { return near (a, b); }, (image).getPixelAt ((x), (y)), (colour)) \
        << "pixel (" << (x) << ", " << (y) << ") is " << argb ((image).getPixelAt ((x), (y))) << ", expected "       \
        << argb (colour)

#pragma once

#include "../ModMatrixAccess.h"
#include "../ProcessorFixture.h"
#include "UiTestSupport.h"
#include "controls/PartInterface.h"
#include "controls/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

/** The contrast look with every colour the knobs and the key board draw changed as well. */
struct FullContrastTheme : ContrastTheme
{
    juce::Colour corner() const override { return juce::Colour (0xff406080); }
    juce::Colour knobDetailA() const override { return juce::Colour (0xff402000); }
    juce::Colour knobDetailB() const override { return juce::Colour (0xffa06000); }
    juce::Colour knobFillA() const override { return juce::Colour (0xff004040); }
    juce::Colour knobFillB() const override { return juce::Colour (0xff00c0c0); }
    juce::Colour quantKeyColour() const override { return juce::Colour (0xffc000c0); }
};

/** The real processor (matrix, registry, parameters) and the adapter a maker would hand a
    control, with both themes registered. */
struct ControlRig
{
    ControlRig()
    {
        ctx.matrix = &fixture.processor.matrix;
        ctx.partManager = &fixture.processor.partManager;
        PartInterface::of (fixture.processor.partManager).themes[contrastThemeName] = std::make_unique<FullContrastTheme>();
    }

    void useTheme (const juce::String& name) { PartInterface::of (fixture.processor.partManager).currentTheme = name; }

    Theme& theme() { return currentTheme (ctx); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = fixture.processor.parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    ModMatrix& matrix() { return fixture.processor.matrix; }

    /** A target's holder, writable: for a test that stands in for the audio thread, which writes
        the holder's modulated value and opens its write window through the same atomics. */
    TargetParameterInfo& holder (const juce::String& id) { return *ModMatrixTestAccess::targets (matrix()).at (id); }

    ProcessorFixture fixture;
    ContextAdapter ctx;
};

inline const juce::String theme_names[] = { "Main Theme", contrastThemeName };

/** Paints the component and its children into a fresh transparent image of its size. */
inline juce::Image paintImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

/** A synthetic mouse event on `component`, as its peer would deliver it. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    juce::Point<float> downPosition = {}, int clicks = 1, bool dragged = false)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, juce::Time(), downPosition, juce::Time(), clicks,
                             dragged);
}

/** What a host hears of one parameter: gestures and value changes, in order. */
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        char kind; // 'b' gesture begin, 'v' value, 'e' gesture end
        float value;
    };

    HostRecorder (juce::AudioProcessor& p, const juce::RangedAudioParameter& watched)
        : processor (p), index (watched.getParameterIndex())
    {
        processor.addListener (this);
    }

    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float v) override
    {
        if (i == index)
            events.push_back ({ 'v', v });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events.push_back ({ 'b', 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events.push_back ({ 'e', 0.0f });
    }

    /** The kinds in order, e.g. "bvve". */
    std::string kinds() const
    {
        std::string s;
        for (const auto& e : events)
            s += e.kind;
        return s;
    }

    juce::AudioProcessor& processor;
    int index;
    std::vector<Event> events;
};

/** The item texts of a menu, with their ticks, walked the way the menu itself walks them. */
struct MenuEntry
{
    juce::String text;
    bool ticked;
    bool enabled;
};

inline std::vector<MenuEntry> menuEntries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.push_back ({ it.getItem().text, it.getItem().isTicked, it.getItem().isEnabled });

    return entries;
}

/** Runs the action of the menu item with that text; false when there is none. */
inline bool chooseMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        if (it.getItem().text == text && it.getItem().action != nullptr)
        {
            it.getItem().action();
            return true;
        }
    }

    return false;
}

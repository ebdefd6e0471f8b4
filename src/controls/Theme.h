#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct ContextAdapter;

/** The look every control, panel and dialog of the editor draws with: one font and 25 colours.

    A theme keeps exactly one font object and hands out a reference to it; the next font request
    changes that same object, so a caller copies the result at once (into a Graphics context or a
    font member of its own). The height a caller asks for is two thirds of the height it gets.
    Message thread only.
*/
class Theme
{
public:
    virtual ~Theme() = default;

    /** Returns the theme's font, plain, 1.5 times the height asked for. */
    virtual juce::Font& getFont (float height) = 0;
    /** Returns the theme's font, bold, 1.5 times the height asked for. */
    virtual juce::Font& getBoldFont (float height) = 0;

    virtual juce::Colour textColour() const = 0;
    virtual juce::Colour disabledTextColour() const = 0;
    virtual juce::Colour shapeColour() const = 0;
    virtual juce::Colour background() const = 0;
    virtual juce::Colour panelBackground() const = 0;
    virtual juce::Colour labelBackground() const = 0;
    virtual juce::Colour presetBackground() const = 0;
    virtual juce::Colour lightBackground() const = 0;
    virtual juce::Colour corner() const = 0;
    virtual juce::Colour value() const = 0;
    virtual juce::Colour knobValueEmpty() const = 0;
    virtual juce::Colour knobDetailA() const = 0;
    virtual juce::Colour knobDetailB() const = 0;
    virtual juce::Colour knobFillA() const = 0;
    virtual juce::Colour knobFillB() const = 0;
    virtual juce::Colour quantKeyColour() const = 0;
    virtual juce::Colour modulationColour() const = 0;
    virtual juce::Colour waveColour() const = 0;
    virtual juce::Colour detailing() const = 0;
    virtual juce::Colour highlight() const = 0;
    virtual juce::Colour diamond() const = 0;
    virtual juce::Colour listBoxText() const = 0;
    virtual juce::Colour listBoxSelectedText() const = 0;
    virtual juce::Colour listBoxSelectedBackground() const = 0;
    virtual juce::Colour listBoxNonSelectedBackground() const = 0;
};

/** The system's one theme, registered as "Main Theme": the embedded Noto Sans on dark panels.

    JUCE 7 drops a font's typeface as soon as its style flags change and then looks the face up
    among the installed fonts by name, which would silently swap the embedded face for whatever the
    machine has. So the theme loads the regular and the bold face separately and rebuilds its one
    font from the right face on every request instead of toggling the bold flag.
*/
class MainTheme : public Theme
{
public:
    MainTheme();
    ~MainTheme() override;

    juce::Font& getFont (float height) override;
    juce::Font& getBoldFont (float height) override;

    juce::Colour textColour() const override;
    juce::Colour disabledTextColour() const override;
    juce::Colour shapeColour() const override;
    juce::Colour background() const override;
    juce::Colour panelBackground() const override;
    juce::Colour labelBackground() const override;
    juce::Colour presetBackground() const override;
    juce::Colour lightBackground() const override;
    juce::Colour corner() const override;
    juce::Colour value() const override;
    juce::Colour knobValueEmpty() const override;
    juce::Colour knobDetailA() const override;
    juce::Colour knobDetailB() const override;
    juce::Colour knobFillA() const override;
    juce::Colour knobFillB() const override;
    juce::Colour quantKeyColour() const override;
    juce::Colour modulationColour() const override;
    juce::Colour waveColour() const override;
    juce::Colour detailing() const override;
    juce::Colour highlight() const override;
    juce::Colour diamond() const override;
    juce::Colour listBoxText() const override;
    juce::Colour listBoxSelectedText() const override;
    juce::Colour listBoxSelectedBackground() const override;
    juce::Colour listBoxNonSelectedBackground() const override;

    /** The embedded regular face. */
    juce::Typeface::Ptr typeface;
    /** The embedded bold face. */
    juce::Typeface::Ptr boldTypeface;
    /** The one font every request rewrites and returns. */
    juce::Font font;
};

/** Button look of the preset dialog: rounded filled buttons with an optional outline. */
class CustomButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Bold at fontSize when that is set, else plain at 0.6 of the button height up to 15. */
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    /** Outline width in pixels. */
    float borderThickness = 1.0f;
    /** Text height of the buttons; zero or less derives it from the button height. */
    float fontSize = 0.0f;
    /** Fill of a button under the mouse. */
    juce::Colour hoverColour = juce::Colours::transparentBlack;
};

/** The theme every control draws with: the one stored under the registry's current theme name, or
    "Main Theme" when no theme has that name. Never adds a theme. Message thread only. */
Theme& currentTheme (const ContextAdapter& context);

/*
 * Holds the editor's concrete look: the embedded faces, the palette and the drawing of rounded
 * buttons. Each font request rebuilds one shared font from the regular or the bold face, while
 * colours are computed afresh on each call and keep no state. The button drawing is independent of
 * the theme and takes its colours from its caller, its own fields and the button.
 */
#include "controls/Theme.h"

#include "VellumbraData.h"

// The faces are declared before the font in the class, so the regular face is already loaded when
// the font is built from it.
MainTheme::MainTheme()
    : typeface (juce::Typeface::createSystemTypefaceFor (VellumbraData::NotoSansRegular_ttf,
                                                         (size_t) VellumbraData::NotoSansRegular_ttfSize)),
      boldTypeface (juce::Typeface::createSystemTypefaceFor (VellumbraData::NotoSansBold_ttf,
                                                             (size_t) VellumbraData::NotoSansBold_ttfSize)),
      font (typeface)
{
    // This height is taken as it is; the factor of 1.5 applies only to requests.
    font.setHeight (14.0f);
}

MainTheme::~MainTheme()
{
    font = juce::Font();
    boldTypeface = nullptr;
    typeface = nullptr;
}

juce::Font& MainTheme::getFont (float height)
{
    // Starting again from the regular face drops whatever face and height the last request left.
    // Asking for 10 gives a font 15 high.
    font = juce::Font (typeface);
    font.setHeight (1.5f * height);
    return font;
}

juce::Font& MainTheme::getBoldFont (float height)
{
    // The bold face carries the style "Bold" itself, so the font reports bold without its style
    // flags being touched (which would drop the embedded face).
    font = juce::Font (boldTypeface);
    font.setHeight (1.5f * height);
    return font;
}

juce::Colour MainTheme::textColour() const { return juce::Colours::white; }
juce::Colour MainTheme::disabledTextColour() const { return juce::Colours::white.darker (0.4f); }
juce::Colour MainTheme::shapeColour() const { return juce::Colours::whitesmoke.withBrightness (0.8f); }
juce::Colour MainTheme::background() const { return juce::Colours::black; }
// brighter divides each channel's distance from white by 1 plus the amount: 255 / 1.09 is about
// 233.9, so black becomes 21. The label and preset backgrounds start from this result and shift
// with it.
juce::Colour MainTheme::panelBackground() const { return juce::Colours::black.brighter (0.09f); }
juce::Colour MainTheme::labelBackground() const { return panelBackground().brighter (0.01f); }
juce::Colour MainTheme::presetBackground() const { return panelBackground().brighter (0.2f); }
juce::Colour MainTheme::lightBackground() const { return juce::Colours::black.brighter (0.4f); }
juce::Colour MainTheme::corner() const { return juce::Colours::darkgrey.brighter (0.1f); }
juce::Colour MainTheme::value() const { return juce::Colours::lime.darker (0.4f); }
juce::Colour MainTheme::knobValueEmpty() const { return juce::Colours::darkgrey; }
juce::Colour MainTheme::knobDetailA() const { return juce::Colours::white.darker (0.4f); }
// Darkening twice divides by 1.4 twice, taking white from 255 to 182 to about 130; a single darker
// (0.8f) would give about 141.
juce::Colour MainTheme::knobDetailB() const { return juce::Colours::white.darker (0.4f).darker (0.4f); }
juce::Colour MainTheme::knobFillA() const { return juce::Colours::darkgrey; }
juce::Colour MainTheme::knobFillB() const { return juce::Colours::dodgerblue.withLightness (0.8f); }
juce::Colour MainTheme::quantKeyColour() const { return juce::Colours::limegreen.darker (0.4f); }
juce::Colour MainTheme::modulationColour() const { return juce::Colours::dodgerblue; }
juce::Colour MainTheme::waveColour() const { return juce::Colours::green; }
juce::Colour MainTheme::detailing() const { return juce::Colours::grey; }
juce::Colour MainTheme::highlight() const { return juce::Colours::lightgreen; }
juce::Colour MainTheme::diamond() const { return juce::Colours::limegreen; }
juce::Colour MainTheme::listBoxText() const { return juce::Colours::white; }
juce::Colour MainTheme::listBoxSelectedText() const { return juce::Colours::white; }
juce::Colour MainTheme::listBoxSelectedBackground() const { return juce::Colours::grey; }
juce::Colour MainTheme::listBoxNonSelectedBackground() const { return juce::Colours::black; }

//==============================================================================
void CustomButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                    const juce::Colour& backgroundColour,
                                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 6.0f;
    // A stroke is centred on its path, so insetting by half its width keeps the outline inside the
    // button: 0.5 pixels for a width of 1.
    auto area = button.getLocalBounds().toFloat().reduced (borderThickness / 2.0f);

    // Pressed is tested first because a pressed button is usually under the mouse too. contrasting
    // darkens a light fill and lightens a dark one.
    auto fill = shouldDrawButtonAsDown          ? backgroundColour.contrasting (0.2f)
                : shouldDrawButtonAsHighlighted ? hoverColour
                                                : backgroundColour;

    // Colour::withMultipliedAlpha rounds halves to even; an odd alpha must round up here.
    if (! button.isEnabled())
        fill = fill.withAlpha ((juce::uint8) juce::jmin (255, (fill.getAlpha() + 1) / 2));

    // A disabled button's alpha has been halved by now, rounding up: 255 becomes 128.
    g.setColour (fill);
    g.fillRoundedRectangle (area, cornerSize);

    auto outline = button.findColour (juce::ComboBox::outlineColourId);

    // A fully transparent outline colour leaves the button with its fill alone.
    if (outline.getAlpha() == 0)
        return;

    g.setColour (outline);
    g.drawRoundedRectangle (area, cornerSize, borderThickness);
}

juce::Font CustomButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    if (fontSize > 0.0f)
        return juce::Font (fontSize, juce::Font::bold);

    // A button 20 high gets text 12 high; from a height of 25 on, the text stays at 15.
    return juce::Font (juce::jmin (0.6f * (float) buttonHeight, 15.0f));
}

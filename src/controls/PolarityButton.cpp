/*
 * Writes mouse edits to one modulation target and draws its value as a diamond between minus and
 * plus glyphs. Edits run between openGesture() and closeGesture(), whose shared flag keeps begin
 * and end paired. In the other direction maybeRepaint() reads the target, builds the next Look and
 * compares it with the one the last paint() stored. resized() prepares the geometry that paint()
 * uses.
 */
#include "controls/PolarityButton.h"

#include "controls/IconFont.h"
#include "controls/Theme.h"

// target is built from the members, since the arguments have been moved from by then. This relies
// on paramId and context being declared before target in the class.
PolarityButton::PolarityButton (ContextAdapter contextToUse, juce::String id)
    : ModDragTarget (this), paramId (std::move (id)), context (std::move (contextToUse)), target (context.matrix, paramId)
{
    setDragParamID (paramId);
}

// Destruction in the middle of a drag still ends the gesture; target is a member and outlives this
// body.
PolarityButton::~PolarityButton() { closeGesture(); }

void PolarityButton::openGesture()
{
    if (! gestureOpen)
    {
        target.beginGesture();
        gestureOpen = true;
    }
}

void PolarityButton::closeGesture()
{
    if (gestureOpen)
    {
        target.endGesture();
        gestureOpen = false;
    }
}

void PolarityButton::mouseDown (const juce::MouseEvent& e)
{
    // Returning before openGesture() also silences the drags of this press, as mouseDrag() writes
    // only while a gesture is open.
    if (getWidth() <= 0)
        return;

    openGesture();
    setParameterFromPosition (e.position.x);
}

void PolarityButton::mouseDrag (const juce::MouseEvent& e)
{
    if (gestureOpen)
        setParameterFromPosition (e.position.x);
}

void PolarityButton::mouseUp (const juce::MouseEvent&) { closeGesture(); }

void PolarityButton::mouseDoubleClick (const juce::MouseEvent&)
{
    // The second press of a double-click has already opened a gesture; alone, the double-click
    // is an edit of its own.
    const bool ownGesture = ! gestureOpen;
    openGesture();
    value = 0.5f;
    target.setValue (value);

    if (ownGesture)
        closeGesture();

    repaint();
}

void PolarityButton::mouseEnter (const juce::MouseEvent&) {}
void PolarityButton::mouseExit (const juce::MouseEvent&) {}

void PolarityButton::setParameterFromPosition (float x)
{
    const auto full = 0.8f * (float) getWidth();

    // Without width there is no position to read a value from; dividing would write NaN.
    if (! (full > 0.0f))
        return;

    // At width 100 full is 80: x = 20 gives 0.25, and x = 90 is clamped to 80 and gives 1.
    value = juce::jlimit (0.0f, full, x) / full;
    target.setValue (value);
    repaint();
}

void PolarityButton::updateParameter()
{
    value = target.parameterValue();
    modulated = target.routeCount() >= 1;

    // While the target is being written, modValue keeps its last reading. Without a host parameter
    // the reading is divided by 127, so 63.5 becomes 0.5, within the range nextLook() tests.
    if (modulated && ! target.isBeingWritten())
        modValue = target.hostParameter() != nullptr ? target.modulatedValue() : target.modulatedValue() / 127.0f;
}

void PolarityButton::maybeRepaint()
{
    updateParameter();

    // A cable's highlight and a new theme repaint where they are set.
    auto next = nextLook();
    // Copying both from the last paint takes them out of the comparison and leaves only the
    // diamonds.
    next.highlight = drawn.highlight;
    next.theme = drawn.theme;

    if (! painted || next != drawn)
        repaint();
}

// modValue counts only while its diamond shows, so a hidden one that moves causes no repaint.
bool PolarityButton::Look::operator!= (const Look& other) const
{
    return value != other.value || showsModulation != other.showsModulation
           || (showsModulation && modValue != other.modValue) || highlight != other.highlight || theme != other.theme;
}

PolarityButton::Look PolarityButton::nextLook() const
{
    return { value, modulated && modValue >= 0.0f && modValue <= 1.0f, modValue, shouldDragPaint(), &currentTheme (context) };
}

void PolarityButton::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto e = w / 7.0f;

    bigGlyphHeight = 0.5f * h;
    dotHeight = 0.3f * h;
    minusArea = { 0.0f, 0.0f, juce::jmax (0.0f, e), h };
    const float dotColumns[] = { 1.0f, 2.0f, 4.0f, 5.0f };
    // One column is a seventh of the width: at width 70 the dots start at 10, 20, 40 and 50, and
    // column 3 stays free for the bar centred on 35.
    for (size_t i = 0; i < dotArea.size(); ++i)
        dotArea[i] = { dotColumns[i] * e, 0.0f, juce::jmax (0.0f, e), h };
    plusArea = { 6.0f * e, 0.0f, juce::jmax (0.0f, e), h };
    centreBar = { w / 2.0f - 0.04f * h, 0.15f * h, 0.08f * h, 0.7f * h };

    // Built around x = 0, so paint() can place the diamond with a translation alone.
    markerPath.clear();
    markerPath.startNewSubPath (0.0f, 0.125f * h);
    markerPath.lineTo (0.375f * h, 0.5f * h);
    markerPath.lineTo (0.0f, 0.875f * h);
    markerPath.lineTo (-0.375f * h, 0.5f * h);
    markerPath.closeSubPath();
}

void PolarityButton::paint (juce::Graphics& g)
{
    const auto& theme = currentTheme (context);
    const auto w = (float) getWidth();
    drawn = nextLook();
    painted = true;
    juce::Font icons (fontawesome());

    g.setColour (theme.detailing());
    icons.setHeight (bigGlyphHeight);
    g.setFont (icons);
    glyphs[0].drawText (g, icons, fa_minus, minusArea, juce::Justification::centred, false);

    icons.setHeight (dotHeight);
    g.setFont (icons);
    for (size_t i = 0; i < dotArea.size(); ++i)
        glyphs[i + 1].drawText (g, icons, fa_circle, dotArea[i], juce::Justification::centred, false);

    g.fillRect (centreBar);

    icons.setHeight (bigGlyphHeight);
    g.setFont (icons);
    glyphs[5].drawText (g, icons, fa_plus, plusArea, juce::Justification::centred, false);

    if (drawn.showsModulation)
    {
        g.setColour (theme.modulationColour().withAlpha ((juce::uint8) 0xb2));
        g.fillPath (markerPath, juce::AffineTransform::translation (w * modValue, 0.0f));
    }

    g.setColour (theme.diamond());
    // At width 100 the values 0, 0.5 and 1 put the diamond's centre at 8.3, 49.8 and 91.3.
    g.fillPath (markerPath, juce::AffineTransform::translation (0.83f * w * (value + 0.1f), 0.0f));

    if (drawn.highlight)
    {
        g.setColour (theme.highlight());
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }
}

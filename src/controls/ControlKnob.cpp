#include "controls/ControlKnob.h"

#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"
#include "parameters/params.h"

#include <cmath>
#include <set>
#include <tuple>
#include <utility>

namespace
{
/** Adds an arc unless it has no extent: a zero-length arc stroked with square ends would leave a
    dot where the knob should show nothing. */
void addArc (juce::Path& path, juce::Point<float> centre, float radius, float rotation, float from, float to)
{
    if (std::abs (to - from) < 1.0e-6f)
        return;

    path.addCentredArc (centre.x, centre.y, radius, radius, rotation, from, to, true);
}

bool isBackTargetId (const juce::String& id)
{
    return id.contains ("_bslt") || id.contains ("Midi") || id.contains ("Trigger");
}
} // namespace

//==============================================================================
BaseKnob::BaseKnob (ContextAdapter context, juce::String targetId, juce::String caption, bool splitCaption,
                    std::function<juce::String (float)> toText, bool linked)
    : ModDragTarget (this),
      valueToText (std::move (toText)),
      ctx (std::move (context)),
      paramId (std::move (targetId)),
      name (std::move (caption)),
      twoLines (splitCaption),
      linkedSwitch (linked),
      target (ctx.matrix, paramId)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.001);
    setValue (0.5, juce::dontSendNotification);
    setName (name);

    range = (float) (getMaximum() - getMinimum());
    defaultDragExtent = getMouseDragSensitivity();

    // Without notification: showing the parameter must never write it back to the host.
    if (target.exists())
        setValue (target.parameterValue(), juce::dontSendNotification);

    setDragParamID (paramId);
}

BaseKnob::~BaseKnob()
{
    // A knob destroyed in the middle of a drag still closes the host's gesture.
    endEdit();
}

//==============================================================================
void BaseKnob::updateParameter()
{
    if (! target.exists())
        return;

    modulated = target.routeCount() >= 1;

    // Inside the write window the audio thread is rewriting the value; keep the last one shown.
    // A pseudo target reads as a note number: back to 0..1, the scale of the value shown for it.
    if (modulated && ! target.isBeingWritten())
        modValue = target.hostParameter() != nullptr ? target.modulatedValue() : target.valueInUnits() / 127.0f;

    // The slider snaps to its interval; a notification here would send that snapped value to the
    // host and turn every preset load or automation pass into an edit.
    setValue (target.parameterValue(), juce::dontSendNotification);
}

void BaseKnob::maybeRepaint()
{
    updateParameter();

    // The countdown steps once per paint, so a caption that is counting down needs its paints
    // even while it shows the same text.
    const bool countingDown = valueTextCountdown > 0 && valueTextCountdown <= 9 && valueToText;

    if (countingDown || ! painted || nextLook() != drawn)
        repaint();
}

bool BaseKnob::Look::operator== (const Look& other) const
{
    return angle == other.angle && modulated == other.modulated && modFrom == other.modFrom && modTo == other.modTo
           && highlight == other.highlight && theme == other.theme && caption == other.caption;
}

std::pair<float, float> BaseKnob::modArcEnds (float modulatedValue) const
{
    const auto modAngle = (modulatedValue - (float) getMinimum()) / range * sweep;
    return { lastAngle < modAngle ? lastAngle + 0.05f : lastAngle, modAngle };
}

BaseKnob::Look BaseKnob::nextLook() const
{
    Look look;
    const auto angle = ((float) getValue() - (float) getMinimum()) / range * sweep;
    look.angle = std::abs (angle - lastAngle) < 1.0e-5f ? lastAngle : angle;
    look.modulated = modulated;
    look.modFrom = modFrom;
    look.modTo = modTo;

    if (modulated && modValue >= -1.0f && modValue <= 1.0f)
        std::tie (look.modFrom, look.modTo) = modArcEnds (modValue);

    // The sync switch is read only while the value would show: otherwise the caption is the name.
    const bool showsValue = valueTextCountdown > 0 && valueToText && (! linkedSwitch || readSynced());
    look.caption = showsValue ? valueToText ((float) getValue()) : name;
    // A cable's highlight repaints the knob where it is set, and a new theme the whole editor:
    // the pass leaves both to those repaints.
    look.highlight = drawn.highlight;
    look.theme = drawn.theme;
    return look;
}

bool BaseKnob::readSynced() const
{
    // A target's group is its parameter's group; pseudo targets belong to none with a switch.
    const auto syncId = getModuleSyncId (getParamGroup (paramId));

    if (syncId.isEmpty())
        return false;

    // In parameter units: the modulated value while a route drives the switch, else its own.
    const TargetView sync (ctx.matrix, syncId);
    return sync.exists() && sync.valueInUnits() != 0.0f;
}

juce::String BaseKnob::getCaption() const
{
    if (valueTextCountdown > 0 && valueToText)
    {
        if (! linkedSwitch || synced)
            return valueToText ((float) getValue());
    }

    return name;
}

//==============================================================================
void BaseKnob::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    const auto d = juce::jmax (0.0f, H - 0.275f * H);
    centre = { W / 2.0f, d / 2.0f };
    knobBounds = { W / 2.0f - 0.45f * d + 0.1f * H, 0.1f * H, juce::jmax (0.0f, 0.9f * d - 0.2f * H),
                   juce::jmax (0.0f, d - 0.2f * H) };
    radius = knobBounds.getWidth() / 2.0f;

    const auto t = 1.1f * (knobBounds.getHeight() + 0.1f * H);
    const auto th = juce::jmax (0.0f, H - t);
    textArea = { 0.0f, t - 0.2f * th, W, th };
    captionFont = juce::Font (th / 1.95f);

    // Thin strokes for the small knobs of the panels, heavy ones for a large knob.
    const bool large = knobBounds.getHeight() >= 100.0f;
    arcStroke.setStrokeThickness (large ? 7.0f : 3.0f);
    pointerStroke.setStrokeThickness (large ? 4.0f : 1.0f);

    if (W > 0.0f)
        rebuildValuePaths (true);

    const auto pi = juce::MathConstants<float>::pi;
    body.clear();
    body.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -2.3247786f, 2.3247786f, true);
    innerDisc.clear();
    innerDisc.addCentredArc (centre.x, centre.y, 0.85f * radius, 0.85f * radius, startRotation, 0.0f, 2.0f * pi, true);
    outerRing.clear();
    outerRing.addCentredArc (centre.x, centre.y, 1.28f * radius, 1.28f * radius, startRotation, 0.0f, 2.0f * pi, true);

    // The fills, the caption's layout and the picture belong to the old size; the next paint makes
    // them anew.
    fillTheme = nullptr;
    splitSource.clear();
    modArcStale = true;
    picture.forget();
}

void BaseKnob::rebuildFills (const Theme& theme)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    bodyFill = juce::ColourGradient (theme.knobDetailA(), centre.x - radius, centre.y - radius, theme.knobDetailB(),
                                     centre.x + radius, centre.y + radius, false);
    discFill = juce::ColourGradient (theme.knobFillA(), W / 3.0f, H / 3.0f, theme.knobFillB(), W, H, true);
    fillTheme = &theme;
}

void BaseKnob::rebuildValuePaths (bool force)
{
    const auto angle = ((float) getValue() - (float) getMinimum()) / range * sweep;

    if (! force && std::abs (angle - lastAngle) < 1.0e-5f)
        return;

    lastAngle = angle;
    valueArc.clear();
    pointer.clear();
    emptyArc.clear();

    addArc (valueArc, centre, 1.11f * radius, startRotation, 0.0f, angle);

    // A line with round ends: what a pie segment of no width strokes to wherever JUCE's stroker
    // can join its outline, which turns back on itself at both ends. At many angles it cannot: it
    // leaves one end cut and jagged, and asserts.
    const auto pointerAngle = angle + startRotation + 0.05f;
    const auto rx = knobBounds.getWidth() / 2.0f, ry = knobBounds.getHeight() / 2.0f;
    pointer.startNewSubPath (knobBounds.getCentre().getPointOnCircumference (0.3f * rx, 0.3f * ry, pointerAngle));
    pointer.lineTo (knobBounds.getCentre().getPointOnCircumference (rx, ry, pointerAngle));

    if (angle <= sweep - 0.2f)
        addArc (emptyArc, centre, 1.11f * radius, startRotation, angle + 0.2f, sweep);
}

void BaseKnob::paint (juce::Graphics& g)
{
    auto& theme = currentTheme (ctx);

    if (modulated && modValue >= -1.0f && modValue <= 1.0f)
    {
        const auto [from, to] = modArcEnds (modValue);

        if (modArcStale || from != modFrom || to != modTo)
        {
            modFrom = from;
            modTo = to;
            modArcStale = false;
            modArc.clear();
            addArc (modArc, centre, 1.3f * radius, startRotation, from, to);
        }
    }

    rebuildValuePaths (false);

    if (linkedSwitch)
        synced = readSynced();

    const auto caption = getCaption();

    if (valueTextCountdown > 0 && valueToText && valueTextCountdown <= 9)
        --valueTextCountdown;

    const Look look { lastAngle, modulated, modFrom, modTo, caption, shouldDragPaint(), &theme };
    const bool same = painted && look == drawn;
    drawn = look;
    painted = true;

    picture.paint (g, same, [this, &theme] (juce::Graphics& canvas) { drawKnob (canvas, theme); });
}

void BaseKnob::drawKnob (juce::Graphics& g, const Theme& theme)
{
    if (fillTheme != &theme)
        rebuildFills (theme);

    g.setColour (theme.value());
    valueArcStroke.stroke (g, valueArc, arcStroke);
    pointerOutline.stroke (g, pointer, pointerStroke);

    g.setColour (theme.knobValueEmpty());
    emptyArcStroke.stroke (g, emptyArc, arcStroke);

    g.setGradientFill (bodyFill);
    g.fillPath (body);

    g.setGradientFill (discFill);
    g.fillPath (innerDisc);

    // Once more over the disc, so the pointer shows on top of it.
    g.setColour (theme.textColour());
    pointerOutline.stroke (g, pointer, pointerStroke);

    if (drawn.modulated)
    {
        g.setColour (theme.modulationColour());
        modArcStroke.stroke (g, modArc, arcStroke);
    }

    g.setColour (theme.textColour());
    drawCaption (g, drawn.caption);

    if (drawn.highlight)
    {
        g.setColour (theme.highlight());
        ringStroke.stroke (g, outerRing, arcStroke);
    }
}

void BaseKnob::parentHierarchyChanged()
{
    picture.findBackdrop();
    juce::Slider::parentHierarchyChanged();
}

void BaseKnob::drawCaption (juce::Graphics& g, const juce::String& caption)
{
    g.setFont (captionFont);
    const auto area = textArea.toNearestInt();

    if (twoLines && caption.containsChar (' '))
    {
        if (caption != splitSource)
        {
            const auto split = caption.lastIndexOfChar (' ');
            const auto first = caption.substring (0, split).trim();
            const auto second = caption.substring (split + 1).trim();

            // A word wider than the knob ("semitones" under a small knob) would be broken onto a
            // third line below the component and lost; narrowing the glyphs keeps it whole.
            const auto widest = juce::jmax (captionFont.getStringWidthFloat (first),
                                            captionFont.getStringWidthFloat (second));

            splitFont = widest > (float) area.getWidth() && widest > 0.0f
                            ? captionFont.withHorizontalScale (captionFont.getHorizontalScale()
                                                               * (float) area.getWidth() / widest * 0.98f)
                            : captionFont;
            splitText = first + "\n" + second;
            splitSource = caption;
        }

        g.setFont (splitFont);
        captionText.drawMultiLineText (g, splitFont, splitText, area.getX(),
                                       area.getY() + (int) (1.1f * captionFont.getHeight()), area.getWidth(),
                                       juce::Justification::centred);
    }
    else
    {
        captionText.drawFittedText (g, captionFont, caption, area, juce::Justification::centred, 1);
    }
}

//==============================================================================
juce::PopupMenu BaseKnob::buildSourceMenu() const
{
    std::set<juce::String> routed;

    if (ctx.matrix != nullptr)
    {
        const auto routings = isBackTargetId (paramId) ? ctx.matrix->getBackRoutings() : ctx.matrix->getRoutings();

        for (const auto& [id, active, source, targetId] : routings)
            if (active && targetId == paramId)
                routed.insert (source);
    }

    juce::PopupMenu menu;

    if (ctx.partManager == nullptr || ctx.matrix == nullptr)
        return menu;

    for (const auto& entry : ctx.partManager->parts)
    {
        const auto& module = entry.first;

        if (ctx.matrix->getSource (module) == nullptr)
            continue;

        auto* matrix = ctx.matrix;
        const auto targetId = paramId;
        menu.addItem (module, true, routed.count (module) > 0,
                      [matrix, module, targetId] { matrix->routeModulation (module, targetId, -1); });
    }

    return menu;
}

void BaseKnob::showSourceMenu (juce::PopupMenu menu)
{
    menu.showMenuAsync (juce::PopupMenu::Options());
}

//==============================================================================
void BaseKnob::setFineDrag (bool fine)
{
    setMouseDragSensitivity (fine ? 10 * defaultDragExtent : defaultDragExtent);
}

void BaseKnob::modifierKeysChanged (const juce::ModifierKeys& keys)
{
    setFineDrag (keys.isShiftDown());
    juce::Slider::modifierKeysChanged (keys);
}

void BaseKnob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        menuPress = true;
        showSourceMenu (buildSourceMenu());
        return;
    }

    menuPress = false;
    setFineDrag (e.mods.isShiftDown());
    juce::Slider::mouseDown (e);
}

void BaseKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (menuPress)
        return;

    setFineDrag (e.mods.isShiftDown());
    juce::Slider::mouseDrag (e);
}

void BaseKnob::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (menuPress, false))
        return;

    juce::Slider::mouseUp (e);
}

void BaseKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* parameter = target.hostParameter();
    const auto defaultValue = parameter != nullptr ? parameter->getDefaultValue() : 0.5f;

    // Written here and now, not through a later notification: the next pass reads the parameter
    // back and would otherwise undo the double-click.
    setValue (defaultValue, juce::dontSendNotification);
    writeToHost (defaultValue);
}

//==============================================================================
void BaseKnob::valueChanged()
{
    // Every change the knob makes itself is set without notification, so a notified change is
    // the user's: a drag, the wheel, the keyboard or an accessibility client.
    writeToHost ((float) getValue());
}

void BaseKnob::startedDragging()
{
    valueTextCountdown = 10;
    beginEdit();
}

void BaseKnob::stoppedDragging()
{
    --valueTextCountdown;
    endEdit();
}

void BaseKnob::writeToHost (float normalised)
{
    if (target.hostParameter() == nullptr)
        return;

    const bool ownGesture = ! gestureOpen;

    if (ownGesture)
        beginEdit();

    target.setValue (normalised);

    if (ownGesture)
        endEdit();
}

void BaseKnob::beginEdit()
{
    if (gestureOpen || target.hostParameter() == nullptr)
        return;

    gestureOpen = true;
    target.beginGesture();
}

void BaseKnob::endEdit()
{
    if (! gestureOpen)
        return;

    gestureOpen = false;
    target.endGesture();
}

//==============================================================================
ControlKnob::ControlKnob (ContextAdapter context, juce::String targetId, juce::String caption, bool splitCaption,
                          std::function<juce::String (float)> toText, bool linked)
    : BaseKnob (std::move (context), std::move (targetId), std::move (caption), splitCaption, std::move (toText), linked)
{
}

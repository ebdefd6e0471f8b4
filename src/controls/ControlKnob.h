#pragma once

#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "controls/TargetView.h"
#include "controls/Theme.h"
#include "engine/ContextAdapter.h"

#include <functional>

/** The rotary knob every continuous parameter is shown with: a body with a flat chord at the
    bottom, a value arc sweeping 288 degrees from lower left to lower right, a pointer, a
    modulation arc while routes drive the target, and a caption that shows the value while the
    knob is turned and for nine repaints after.

    The knob follows its target's parameter in every update pass without ever writing it back:
    only the user's edits (drags, the wheel, a double-click to the default) reach the host, each
    inside one begin/end gesture. It repaints only when what the next paint would draw (angle,
    modulation arc, caption, highlight, theme) differs from what the last paint drew, or while
    the caption's countdown runs. Geometry and fills are laid out from the bounds in resized();
    paint() only rebuilds the value paths when the angle moved. Message thread only.
*/
class BaseKnob : public juce::Slider,
                 public maybeUpdater,
                 public ModDragTarget
{
public:
    /** The value sweep, 1.6 pi, and where it starts, 1.2 pi clockwise from twelve o'clock. */
    static constexpr float sweep = 1.6f * juce::MathConstants<float>::pi;
    static constexpr float startRotation = 1.2f * juce::MathConstants<float>::pi;

    BaseKnob (ContextAdapter ctx, juce::String paramId, juce::String name, bool twoLines,
              std::function<juce::String (float)> valueToText, bool linkedSwitch);
    ~BaseKnob() override;

    //==============================================================================
    /** Reads the target again: the shown value (set without notification, so nothing is written
        back), whether routes drive it and, outside the write window, its modulated value. */
    void updateParameter();

    /** updateParameter(), then a repaint when the knob would draw something else than it last drew. */
    void maybeRepaint() override;

    /** The caption the next paint draws: the value text while the countdown runs (unless a
        linked knob is not synced), otherwise the name. */
    juce::String getCaption() const;

    /** The source menu of the right button: one item per module that has a source, ticked when
        that source already drives this knob's target; an item routes its source here. */
    juce::PopupMenu buildSourceMenu() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Finds the panel the knob sits on, whose background the knob's kept picture starts from. */
    void parentHierarchyChanged() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys& keys) override;

    void valueChanged() override;
    void startedDragging() override;
    void stoppedDragging() override;

    //==============================================================================
    std::function<juce::String (float)> valueToText;
    ContextAdapter ctx;
    juce::String paramId;
    juce::String name;
    bool twoLines = false;
    bool modulated = false;
    float modValue = 0.0f;
    juce::Font captionFont;
    int defaultDragExtent = 0;
    bool linkedSwitch = false;
    bool synced = false;

    juce::Point<float> centre;
    float radius = 0.0f;
    juce::Rectangle<float> knobBounds;
    juce::Rectangle<float> textArea;
    float range = 1.0f;
    int valueTextCountdown = 0;
    float lastAngle = 0.0f;

    juce::Path valueArc, emptyArc, pointer, body, outerRing, innerDisc, modArc;
    juce::PathStrokeType arcStroke { 6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::square };
    juce::PathStrokeType pointerStroke { 4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

protected:
    /** Opens the source menu asynchronously; a right-button press calls it. */
    virtual void showSourceMenu (juce::PopupMenu menu);

private:
    /** Everything a paint shows that can change between two passes. */
    struct Look
    {
        float angle = 0.0f;
        bool modulated = false;
        float modFrom = 0.0f, modTo = 0.0f;
        juce::String caption;
        bool highlight = false;
        const Theme* theme = nullptr;

        bool operator== (const Look& other) const;
        bool operator!= (const Look& other) const { return ! operator== (other); }
    };

    /** What the next paint would show, worked out as paint() works it out, but for the highlight
        and the theme, whose changes repaint the knob where they are made. */
    Look nextLook() const;
    /** The modulation arc's ends for a modulated value, from the angle the value paths were built for. */
    std::pair<float, float> modArcEnds (float modulatedValue) const;
    /** Draws the knob as `drawn` describes it, over whatever lies under it. */
    void drawKnob (juce::Graphics& g, const Theme& theme);
    void drawCaption (juce::Graphics& g, const juce::String& caption);
    void rebuildFills (const Theme& theme);

    void rebuildValuePaths (bool force);
    bool readSynced() const;
    void setFineDrag (bool fine);
    void writeToHost (float normalised);
    void beginEdit();
    void endEdit();

    TargetView target;

    // The host gesture the user's edit has open; a double-click during the drag that its own
    // second press starts writes inside that same gesture instead of nesting another.
    bool gestureOpen = false;
    // A right-button press opens the menu and never starts a drag, so its drag and release
    // events must not reach the slider either.
    bool menuPress = false;

    Look drawn;
    bool painted = false;
    // The ends the modulation arc was built for; a new size rebuilds it at the next paint.
    float modFrom = 0.0f, modTo = 0.0f;
    bool modArcStale = false;

    StrokeCache valueArcStroke, emptyArcStroke, pointerOutline, modArcStroke, ringStroke;
    TextCache captionText;
    // The two-line caption's text and the font narrowed to fit it, kept until the caption changes.
    juce::String splitText, splitSource;
    juce::Font splitFont;
    const Theme* fillTheme = nullptr;
    juce::ColourGradient bodyFill, discFill;
    KeptPicture picture { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseKnob)
};

/** A knob bound to one target of the matrix: its host parameter, or a pseudo target that it
    shows but never writes. */
class ControlKnob : public BaseKnob
{
public:
    /** paramId must name a target the matrix holds. valueToText may be empty (the caption then
        always shows the name); linkedSwitch makes the value caption depend on the module's sync
        switch. */
    ControlKnob (ContextAdapter ctx, juce::String paramId, juce::String name, bool twoLines,
                 std::function<juce::String (float)> valueToText, bool linkedSwitch);
};

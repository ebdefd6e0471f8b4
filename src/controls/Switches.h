#pragma once

#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "controls/TargetView.h"
#include "controls/Theme.h"
#include "engine/ContextAdapter.h"

#include <functional>

/** The vertical slot both switches draw: a rounded slot filled when on, with its thumb at the
    bottom when on and at the top when off. */
struct SwitchSlot
{
    /** Lays the slot out: half as wide as widthFactor of the width, from topY down to bottomY. */
    void layOut (float width, float widthFactor, float top, float bottom);
    /** Fills and outlines the slot and draws the thumb. */
    void paint (juce::Graphics& g, const Theme& theme, bool on, const juce::PathStrokeType& outline);

    float slotRadius = 0.0f;
    float centreX = 0.0f;
    float topY = 0.0f;
    float bottomY = 0.0f;
    juce::Path slotPath;

private:
    StrokeCache outlineStroke;
    // The thumb where it sits when off and when on.
    juce::Path thumbOff, thumbOn;
};

/** What a switch's slot showed at its last paint. */
struct SwitchLook
{
    bool on = false;
    bool highlight = false;
    const Theme* theme = nullptr;

    bool operator!= (const SwitchLook& other) const
    {
        return on != other.on || highlight != other.highlight || theme != other.theme;
    }
};

/** An on/off switch bound to a 0/1 parameter, with a caption under it.

    A click writes the other state at once and shows it; in every update pass the switch reads
    the parameter and follows it only when it has read the same value in five passes in a row,
    so it never flickers back while the parameter catches up, and a host or preset change shows
    within five passes. It repaints only when its state, its highlight or the theme differs from
    its last paint. Message thread only.
*/
class Switch : public juce::Component, public maybeUpdater, public ModDragTarget
{
public:
    Switch (ContextAdapter context, juce::String paramId, juce::String label);

    void mouseDown (const juce::MouseEvent& e) override;
    /** Follows the parameter (see the class note) and repaints when that changed what it shows. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    std::function<void()> onClick;
    juce::String paramId;
    juce::String label;
    ContextAdapter context;
    bool state = false;
    float widthFactor = 0.3f;
    SwitchSlot slot;
    juce::PathStrokeType outlineStroke { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    juce::PathStrokeType highlightStroke { 3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    juce::Font labelFont { 14.0f };
    juce::Rectangle<float> textArea;
    int lastRead = 0;
    int equalReads = 0;

private:
    SwitchLook nextLook() const;
    void drawSwitch (juce::Graphics& g, const Theme& theme);

    TargetView target;
    SwitchLook drawn;
    bool painted = false;
    TextCache labelText;
    StrokeCache highlightOutline;
    KeptPicture picture { *this };
};

/** The slot of a switch with a word above and below it; a click runs the owner's handler and
    changes nothing itself, the owner keeps `state` in step. It repaints when its state or the
    theme differs from its last paint. Message thread only. */
class OptionSwitch : public juce::Component, public maybeUpdater
{
public:
    OptionSwitch (ContextAdapter context, juce::String upperText, juce::String lowerText);

    void mouseDown (const juce::MouseEvent& e) override;
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    bool state = false;
    juce::String upperText;
    juce::String lowerText;
    ContextAdapter context;
    float widthFactor = 0.3f;
    SwitchSlot slot;
    juce::PathStrokeType outlineStroke { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    juce::Font labelFont { 14.0f };
    juce::Rectangle<float> upperArea;
    juce::Rectangle<float> lowerArea;

private:
    SwitchLook drawn;
    bool painted = false;
    TextCache upperLabel, lowerLabel;
};

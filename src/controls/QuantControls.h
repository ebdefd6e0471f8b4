#pragma once

#include "controls/Connection.h"
#include "controls/LED.h"
#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "engine/ContextAdapter.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** A one-octave keyboard that shows which pitch classes the quantiser's scale holds, relative to
    the root, lights a lamp on the key of the note being played and, in user mode, reports a
    clicked key as a step above the root (the owner toggles that step of the user scale).

    The owner writes mask, activeNote and userMode; the root is read from its target in every
    pass and at every paint. The key board repaints only when the keys of the scale or the theme
    differ from its last paint; the lamps repaint themselves. The key rectangles are rebuilt at
    every paint, black keys first, which is also the order clicks are tested in. Message thread
    only.
*/
class QuantKey : public juce::Component, public maybeUpdater
{
public:
    /** paramId is the root's target ("Root Note", 0 to 11). */
    QuantKey (ContextAdapter ctx, juce::String paramId);
    ~QuantKey() override;

    /** The pitch class 0 to 11 of a note number, negative notes included. */
    static int pitchClassOf (int note) noexcept;

    /** Shows `note` (any note number) as the note being played. */
    void showNote (int note) { activeNote = pitchClassOf (note); }

    /** Follows the root and the owner's values, sets the lamps, and repaints the keys when the
        scale or the theme changed. */
    void maybeRepaint() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    struct KeyRect
    {
        juce::Rectangle<float> area;
        int pitchClass = 0;
    };

    ContextAdapter ctx;
    juce::String paramId;
    std::function<void (int)> onKeyClick;
    std::function<float()> rootGetter;

    /** Pitch classes of the seven white keys, left to right. */
    static constexpr std::array<int, 7> whiteKeys { 0, 2, 4, 5, 7, 9, 11 };
    /** Pitch classes of the black keys at positions 1 to 6; position 3 is the gap (never drawn). */
    static constexpr std::array<int, 6> blackKeys { 1, 3, 0, 6, 8, 10 };

    std::array<bool, 12> inScale {};
    int lastMask = -1;
    int lastRoot = -1;
    /** One lamp per pitch class. */
    std::array<std::unique_ptr<LED>, 12> leds;
    /** Black keys first, then white keys; empty before the first paint. */
    std::vector<KeyRect> keyRects;

    /** Pitch class of the note being played; anything outside 0 to 11 lights no lamp. */
    int activeNote = -1;
    bool userMode = false;
    /** The scale's 12-bit mask relative to the root (bit k: k semitones above it). */
    int mask = 0;
    /** The root read at the last paint. */
    int root = 0;

private:
    /** Reads the root (outside its write window) and rebuilds inScale when mask or root moved. */
    void followScale();
    void updateLamps (bool blackKeysOnly);

    bool painted = false;
    std::array<bool, 12> drawnScale {};
    // The lines between the white keys, then the three edges of each black key, laid out per size.
    std::vector<juce::Path> dividers, blackKeyEdges;

    JUCE_DECLARE_NON_COPYABLE (QuantKey)
};

/** The name of the scale in use, fitted into at most two lines. The owner writes text. */
class ScaleLabel : public juce::Component, public maybeUpdater
{
public:
    explicit ScaleLabel (ContextAdapter ctx);

    /** Repaints when the text or the theme differs from the last paint. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ContextAdapter ctx;
    /** Display names of the named scales, in table order. */
    std::vector<juce::String> scaleNames;
    juce::String text;
    juce::Font font { 14.0f };

private:
    bool painted = false;
    juce::String drawnText;
    TextCache layout;
};

/** The note selector: a selector box listing the sources that can drive the pitch. Choosing one
    (or dropping a cable on the box) routes it to "Midi Pitch" in place of the note source before
    it. The owner shows the note source the matrix reports through setSourceID. */
class NoteTarget : public juce::Component, public maybeUpdater, public ModDragTarget
{
public:
    explicit NoteTarget (ContextAdapter ctx);

    /** Shows a name in the box. */
    void setSourceID (juce::String sourceId) override;

    void resized() override;

    ContextAdapter ctx;
    Connection box;
};

#pragma once

#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "controls/Theme.h"
#include "engine/ContextAdapter.h"

#include <functional>

/** A rounded text box in one third of its component: a push button, or a two-state button whose
    text and colour show its state.

    Only a press inside the box counts, even inside the component. A toggleable button flips
    `isOn` on every press; its owner's `refresh`, run in every update pass, may bring `isOn` back
    in step with the engine, and the button repaints when that changed what it shows. Message
    thread only.
*/
class TxtButton : public juce::Component, public maybeUpdater, public ModDragTarget
{
public:
    TxtButton (ContextAdapter context, juce::String text, ButtonLocation location);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    /** Only the drawn box takes the mouse: the control panel's two buttons have boxes that overlap
        below the upper button's frame, and a press there must reach the button the user sees. */
    bool hitTest (int x, int y) override;

    /** Runs `refresh` when it is set, and repaints when the button would then show something else
        than at its last paint; without `refresh`, nothing. */
    void maybeRepaint() override;
    /** Shows another name: `onText` and "src id"; no repaint of its own. */
    void setSourceID (juce::String sourceId) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    std::function<void()> refresh;
    juce::Font font { 14.0f };
    juce::String onText;
    juce::String offText;
    ButtonLocation location;
    juce::PathStrokeType outlineStroke { 2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    juce::Rectangle<float> box;
    juce::Path boxPath;
    ContextAdapter context;
    bool toggleable = true;
    bool isOn = false;
    bool hover = false;

private:
    /** What a paint shows that can change. */
    struct Look
    {
        juce::String text;
        bool on = false;
        bool hover = false;
        bool highlight = false;
        const Theme* theme = nullptr;

        bool operator!= (const Look& other) const;
    };

    Look nextLook();
    /** The text a paint shows: by state for a toggleable button, else "src id" or onText. */
    juce::String shownText() const;

    Look drawn;
    bool painted = false;
    StrokeCache outline;
    TextCache label;
};

/** A button that draws one glyph of the icon font: white under the pointer, grey otherwise.
    The owner sets juce::Button's own onClick. */
class SymbolButton : public juce::Button, public maybeUpdater, public ModDragTarget
{
public:
    explicit SymbolButton (juce::String glyph);

    /** Shows another glyph. */
    void setSourceID (juce::String sourceId) override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font font;
    juce::String glyph;
    juce::Rectangle<float> area;

private:
    TextCache glyphLayout;
};

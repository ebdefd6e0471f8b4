#pragma once

#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "controls/TargetView.h"
#include "controls/Theme.h"
#include "engine/ContextAdapter.h"

/** The horizontal amount control of a modulation slot: a minus glyph on the left, dots, a centre
    bar and a plus glyph on the right, with a diamond at the value and, while a route drives the
    parameter, a translucent diamond at its modulated value.

    A press or drag sets the value from the pointer's x (full at 80 percent of the width); a
    double-click returns it to the middle. Each press-to-release is one change gesture. A control
    without width ignores the mouse. It repaints only when a diamond, the highlight or the theme
    differs from its last paint. Message thread only.
*/
class PolarityButton : public juce::Component, public maybeUpdater, public ModDragTarget
{
public:
    PolarityButton (ContextAdapter context, juce::String paramId);
    ~PolarityButton() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** Sets and writes the value from an x position; ignored while the control has no width. */
    void setParameterFromPosition (float x);
    /** Reads the value, whether a route drives the target, and its modulated value. */
    void updateParameter();

    /** updateParameter(), then a repaint when that moved what the control shows. */
    void maybeRepaint() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::String paramId;
    ContextAdapter context;
    float bigGlyphHeight = 0.0f;
    float dotHeight = 0.0f;
    juce::Rectangle<float> minusArea;
    std::array<juce::Rectangle<float>, 4> dotArea;
    juce::Rectangle<float> plusArea;
    juce::Rectangle<float> centreBar;
    juce::Path markerPath;
    float value = 0.0f;
    bool modulated = false;
    float modValue = 0.0f;

private:
    /** What a paint shows that can change: where the diamonds sit, the highlight and the theme. */
    struct Look
    {
        float value = 0.0f;
        bool showsModulation = false;
        float modValue = 0.0f;
        bool highlight = false;
        const Theme* theme = nullptr;

        bool operator!= (const Look& other) const;
    };

    Look nextLook() const;
    void openGesture();
    void closeGesture();

    TargetView target;
    bool gestureOpen = false;
    Look drawn;
    bool painted = false;
    // The minus, the four dots and the plus, laid out once per size.
    std::array<TextCache, 6> glyphs;
};

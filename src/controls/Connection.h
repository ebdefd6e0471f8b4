#pragma once

#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "engine/ContextAdapter.h"

#include <array>
#include <functional>
#include <vector>

/** A selector box: one name in a dark rounded box that opens a menu of choices when clicked.

    The modulation slot rows use it for their source and target, the quantiser panel for its note
    source. The name shown is the "src id" property; the owner supplies the choices (getOptions)
    and what choosing one does (makeAction), and sets the three layout factors before the first
    layout. Message thread only.
*/
class Connection : public juce::Component, public maybeUpdater, public ModDragTarget
{
public:
    Connection (ContextAdapter context, juce::String text, ButtonLocation location);

    /** Shows another name; the name already shown changes nothing and repaints nothing. */
    void setSourceID (juce::String sourceId) override;

    /** The menu of the current options, the shown one ticked; empty without options or actions. */
    juce::PopupMenu buildMenu();

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    std::function<std::vector<juce::String>()> getOptions;
    std::function<std::function<void()> (juce::String)> makeAction;
    ContextAdapter context;
    juce::Font font { 14.0f };
    juce::String text;
    ButtonLocation location;
    juce::PathStrokeType outlineStroke { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    juce::PathStrokeType highlightStroke { 3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    juce::Rectangle<float> box;
    juce::Path boxPath;
    float textScale = 1.0f;
    float boxScale = 1.5f;
    float fontScale = 1.0f;

private:
    void drawBox (juce::Graphics& g, const juce::String& name, bool highlighted);

    // The bevel's four strips, laid out with the box.
    std::array<juce::Path, 4> strips;
    StrokeCache outline, highlight;
    TextCache label;
    // What the kept picture shows: the name, the highlight and the theme it was drawn in.
    KeptPicture picture { *this };
    juce::String pictureName;
    bool pictureHighlight = false;
    const void* pictureTheme = nullptr;
};

#pragma once

#include "controls/DragControl.h"
#include "controls/ModTarget.h"
#include "controls/PaintCache.h"
#include "controls/PartInterface.h"
#include "controls/Theme.h"
#include "editor/CellCursor.h"
#include "engine/ContextAdapter.h"
#include "modulation/ModListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

/** Keeps a panel's controls in step with the engine. The holder owns its updaters and calls
    update() on every pass of its timer, resetUI() on the pass after the matrix dropped every
    route or applied a restored state. Message thread only. */
class UpdateAdapter
{
public:
    virtual ~UpdateAdapter() = default;
    virtual void update() = 0;
    virtual void resetUI() {}
};

/** Polls one component every 5 ms on the message thread. */
class UpdateTimer : public juce::Timer
{
public:
    explicit UpdateTimer (juce::Component* componentToPoll) : target (componentToPoll) {}
    ~UpdateTimer() override { stopTimer(); }

    void timerCallback() override;

    juce::Component* target = nullptr;
    std::function<void()> callback;
};

class Shape;

/** One control of the holder, placed in panel units relative to its module's block. */
struct PanelControl
{
    juce::String partName;
    std::unique_ptr<juce::Component> component;
    GridPoint position;
    float width = 0.0f;
    float height = 0.0f;
    /** Run after every layout, once the control is placed, with its module's shape: moves a
        control whose place depends on pixel widths that do not scale with the editor (strokes),
        which no place in panel units can follow. */
    std::function<void (const Shape&)> refinePlace;
};

/** The corners of a module's outline in grid units (corner (x, y) is the top-left corner of cell
    (x, y)), clockwise on the screen with the module's cells on the right of travel, starting at
    the top-left corner of the first cell of value 1 in row-major order. Corners on a straight
    line are left out; an empty list when the grid has no cell of value 1 (or the walk yields
    fewer than two corners). */
std::vector<juce::Point<float>> traceOutlineCorners (const GridLayout& grid);

/** One module's outline, title, corner flag and (for a module with a source) cable handle. */
class Shape : public maybeUpdater
{
public:
    Shape (ContextAdapter context, juce::String name, GridLayout grid, bool hasSource, int column, int row);
    ~Shape() override;

    /** Passes the handle's lamp its turn: it repaints while it fades. */
    void maybeRepaint() override;

    /** Recomputes everything derived from the holder's cell size: placement, handle bounds,
        outline, title, corner flag and fill. */
    void layOut (float cellWidth, float cellHeight, float inset, Theme& theme);

    ContextAdapter context;
    juce::String name;
    GridLayout grid;
    int column = 0;
    int row = 0;
    juce::Point<float> placementOffset;
    juce::Point<float> placementScale;
    juce::Point<float> cellSize;
    juce::Path outline;
    juce::Point<float> titleAnchor;
    float titleHeight = 0.0f;
    juce::Font titleFont;
    juce::GlyphArrangement titleGlyphs;
    juce::Rectangle<float> titlePlate;
    juce::Path cornerFlag;
    juce::ColourGradient fill;
    bool hasSource = false;
    DragControl handle;
    /** The outline's stroke, kept between paints. */
    StrokeCache outlineStroke;
};

/** The editor's one drawing surface: the grid of 26 by 8.1 cells, the twenty module outlines,
    every control the makers add, the panels' updaters and the cable drags that make routes.

    Built and torn down by the editor; message thread only, except the PartListener side, which
    the matrix feeds from the audio thread.

    The holder itself draws only what changes with its size or the theme (the background, the
    outlines, titles and flags), so it keeps that background as a picture and copies from it;
    the pass repaints nothing of its own. While its window is minimised the holder holds back
    every repaint its controls ask for, and repaints everything once the window shows again.
*/
class PanelHolder : public juce::Component,
                    public Backdrop,
                    public maybeUpdater,
                    public PartListener,
                    public DragListener,
                    public RepaintListener
{
public:
    explicit PanelHolder (ContextAdapter context);
    ~PanelHolder() override;

    /** Takes ownership of a maker's control and shows it; the next layout places it (and then runs
        `refinePlace`, when given). Makers call it only while the editor is being built. */
    void addControl (juce::String part, std::unique_ptr<juce::Component> component, GridPoint position, float width,
                     float height, std::function<void (const Shape&)> refinePlace = {});

    virtual void applyPartConnected (juce::String name) override;
    virtual void applyPartDisconnected (juce::String name) override;
    virtual void dragging (juce::Component* from, juce::Point<float> start, juce::Point<float> current) override;
    virtual bool endDragging (juce::String sourceName) override;
    /** The update pass, every 5 ms. */
    virtual void maybeRepaint() override;
    /** The theme changed: lays everything out again and repaints. */
    virtual void shouldRepaint() override;
    virtual void updateRoutes() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Draws the background under a control, copied from the kept picture where it can be. */
    void paintBackdrop (juce::Graphics& g, const juce::Component& over) override;
    int backdropGeneration() const noexcept override { return generation; }

    /** True while the window is minimised: repaints are then held back, not sent to the window. */
    bool repaintsHeld() const noexcept { return held; }

    UpdateTimer timer { this };
    ContextAdapter context;
    int partListenerId = -1;
    int repaintListenerId = -1;
    std::vector<PanelControl> controls;
    std::map<juce::String, std::unique_ptr<Shape>> shapes;
    std::vector<std::unique_ptr<UpdateAdapter>> updaters;
    float gridColumns = 26.0f;
    float gridRows = 8.1f;
    float cellHeight = 0.0f;
    float cellWidth = 0.0f;
    float inset = 0.0f;
    bool dragInProgress = false;
    juce::Line<float> wire;
    juce::Component* dropTarget = nullptr;
    juce::PathStrokeType outlineStroke { 4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };

private:
    /** The background, the outlines' fills and the corner flags, as paint() draws them. */
    void paintBackground (juce::Graphics& g, Theme& theme);
    /** Draws the kept picture of the background anew when the size or the theme changed; false
        while the holder has no size. */
    bool keepBackground (Theme& theme);
    /** Looks at the window now and then: a minimised window holds the repaints back. */
    void followVisibility();
    /** Where the cable is drawn, with its width. */
    static juce::Rectangle<int> wireArea (juce::Line<float> line);

    // The background drawn once per size and theme; empty until the first paint.
    juce::Image background;
    const Theme* backgroundTheme = nullptr;
    juce::String backgroundThemeName;
    int generation = 0;
    bool held = false;
    int passesSinceVisibilityCheck = 0;
    // Each control's polling side, or none, in the order of `controls`.
    std::vector<maybeUpdater*> polled;
};

#include "editor/PanelHolder.h"

#include "controls/Theme.h"
#include "editor/ModuleControls.h"
#include "modulation/ModMatrix.h"

#include <set>

void UpdateTimer::timerCallback()
{
    if (callback)
        callback();

    if (auto* polled = dynamic_cast<maybeUpdater*> (target))
        polled->maybeRepaint();
}

namespace
{
/** Stands between the holder and its window: the holder's invalidations go on to the window unless
    the holder holds them back; painting is the holder's own, unchanged. */
class RepaintGate : public juce::CachedComponentImage
{
public:
    explicit RepaintGate (PanelHolder& owner) : holder (owner) {}

    void paint (juce::Graphics& g) override { holder.paintEntireComponent (g, false); }
    bool invalidateAll() override { return ! holder.repaintsHeld(); }
    bool invalidate (const juce::Rectangle<int>&) override { return ! holder.repaintsHeld(); }
    void releaseResources() override {}

private:
    PanelHolder& holder;
};

// Asking whether the window is minimised is a round trip to the display server: it is asked
// every tenth of a second, not in every pass.
constexpr int passes_per_visibility_check = 20;

bool cellBelongs (const GridLayout& grid, int column, int row)
{
    if (row < 0 || column < 0 || (size_t) row >= grid.rows)
        return false;

    const auto& cells = grid.cells[(size_t) row];
    return (size_t) column < cells.size() && cells[(size_t) column] == 1;
}

/** The point at distance r from `corner` towards `neighbour`, stretched twice as far along x. */
juce::Point<float> offsetTowards (juce::Point<float> corner, juce::Point<float> neighbour)
{
    const float length = corner.getDistanceFrom (neighbour);

    if (length <= 0.0f)
        return corner;

    const float radius = juce::jmin (length / 2.0f, 0.25f);
    return { corner.x + 2.0f * radius * (neighbour.x - corner.x) / length,
             corner.y + radius * (neighbour.y - corner.y) / length };
}
} // namespace

std::vector<juce::Point<float>> traceOutlineCorners (const GridLayout& grid)
{
    int startColumn = -1;
    int startRow = -1;

    for (size_t r = 0; r < grid.rows && startRow < 0; ++r)
        for (size_t c = 0; c < grid.cells[r].size(); ++c)
            if (grid.cells[r][c] == 1)
            {
                startColumn = (int) c;
                startRow = (int) r;
                break;
            }

    if (startRow < 0)
        return {};

    // Walk the cell corners with the module's cells on the right of travel. At each corner the two
    // cells ahead (left and right of travel) decide: turn left into a cell on the left, go straight
    // along a cell on the right, otherwise turn right round the outer corner.
    static constexpr int stepX[] = { 1, 0, -1, 0 };
    static constexpr int stepY[] = { 0, 1, 0, -1 };

    std::vector<juce::Point<int>> walked;
    const size_t limit = 4 * grid.rows * grid.columns;
    int x = startColumn;
    int y = startRow;
    int direction = 0;

    while (walked.size() < limit)
    {
        walked.push_back ({ x, y });

        bool left = false;
        bool right = false;

        switch (direction)
        {
            case 0:
                left = cellBelongs (grid, x, y - 1);
                right = cellBelongs (grid, x, y);
                break;
            case 1:
                left = cellBelongs (grid, x, y);
                right = cellBelongs (grid, x - 1, y);
                break;
            case 2:
                left = cellBelongs (grid, x - 1, y);
                right = cellBelongs (grid, x - 1, y - 1);
                break;
            default:
                left = cellBelongs (grid, x - 1, y - 1);
                right = cellBelongs (grid, x, y - 1);
                break;
        }

        if (left)
            direction = (direction + 3) % 4;
        else if (! right)
            direction = (direction + 1) % 4;

        x += stepX[direction];
        y += stepY[direction];

        if (x == startColumn && y == startRow)
            break;
    }

    // Keep only the turning points; every neighbour test looks at the walk as it was traced.
    std::vector<juce::Point<float>> corners;
    const size_t count = walked.size();

    for (size_t i = 0; i < count; ++i)
    {
        const auto point = walked[i].toFloat();
        const auto before = walked[(i + count - 1) % count].toFloat();
        const auto after = walked[(i + 1) % count].toFloat();
        const bool onVertical = juce::approximatelyEqual (point.x, before.x) && juce::approximatelyEqual (point.x, after.x);
        const bool onHorizontal = juce::approximatelyEqual (point.y, before.y) && juce::approximatelyEqual (point.y, after.y);

        if (! onVertical && ! onHorizontal)
            corners.push_back (point);
    }

    if (corners.size() < 2)
        return {};

    return corners;
}

Shape::Shape (ContextAdapter contextToUse, juce::String moduleName, GridLayout layout, bool withSource, int col,
              int rowIndex)
    : context (contextToUse), name (moduleName), grid (std::move (layout)), column (col), row (rowIndex),
      hasSource (withSource), handle (context, moduleName)
{
}

Shape::~Shape() = default;

void Shape::maybeRepaint()
{
    if (hasSource)
        handle.led.maybeRepaint();
}

void Shape::layOut (float cw, float ch, float inset, Theme& theme)
{
    cellSize = { cw, ch };
    placementOffset = { 0.3f * cw, 0.1f * ch };
    placementScale = { 0.55f * cw, 0.65f * ch };

    // The handle sits at the right end of the first row, at its top.
    if (hasSource)
    {
        const int side = (int) (0.5f * cw);
        const int x = (int) ((float) column * cw + (float) grid.firstRowCells * cw - (float) side);
        const int y = (int) ((float) row * ch + 0.05f * ch);
        handle.setBounds (x, y, side, side);
    }

    // The outline: the traced corners rounded off, then stretched into the module's block.
    const float boxHeight = grid.rows >= 2 ? (float) (grid.rows - 1) * ch + 0.98f * ch - inset : ch - inset;
    const juce::Rectangle<float> box ((float) column * cw + inset, (float) row * ch + inset,
                                      (float) grid.columns * cw - 1.2f * inset, boxHeight);

    outline.clear();
    const auto corners = traceOutlineCorners (grid);

    if (! corners.empty())
    {
        const size_t n = corners.size();
        outline.startNewSubPath (offsetTowards (corners[0], corners[n - 1]));

        for (size_t k = 0; k < n; ++k)
        {
            const auto corner = corners[k];
            const auto previous = corners[(k + n - 1) % n];
            const auto next = corners[(k + 1) % n];
            outline.lineTo (offsetTowards (corner, previous));
            outline.quadraticTo (corner, offsetTowards (corner, next));
        }

        outline.closeSubPath();
        outline.applyTransform (outline.getTransformToScaleToFit (box, false));
    }

    // The title sits on a plate over the bottom edge of the outline.
    titleHeight = 0.13f * ch;
    titleFont = theme.getFont (titleHeight);
    titleAnchor = { (float) column * cw + 0.3f * cw, (float) row * ch + boxHeight + 1.3f * inset };
    titleGlyphs.clear();
    titleGlyphs.addCurtailedLineOfText (titleFont, " " + name + " ", titleAnchor.x, titleAnchor.y, 10000000000.0f,
                                        false);
    titlePlate = titleGlyphs.getBoundingBox (0, -1, true);

    // The flag: the handle's top-right triangle, blown up about its top-right corner. A module
    // without a source has a handle of zero size and so no flag.
    cornerFlag.clear();
    const auto h = handle.getBounds().toFloat();

    if (! h.isEmpty())
    {
        cornerFlag.addTriangle (h.getTopLeft(), h.getTopRight(), h.getBottomRight());
        cornerFlag.applyTransform (juce::AffineTransform::scale (2.18f, 2.18f, h.getRight(), h.getY()));
    }

    const auto bounds = outline.getBounds();
    fill = juce::ColourGradient (theme.panelBackground(), bounds.getBottomLeft(),
                                 theme.panelBackground().brighter (0.065f), bounds.getTopRight(), false);
}

PanelHolder::PanelHolder (ContextAdapter contextToUse) : context (std::move (contextToUse))
{
    auto& registry = *context.partManager;

    for (auto& [name, part] : registry.parts)
    {
        auto shape = std::make_unique<Shape> (context, name, part.grid, part.hasSource, part.column, part.row);

        if (part.hasSource)
        {
            addAndMakeVisible (shape->handle, -1);
            shape->handle.setListener (this);
        }

        shapes[name] = std::move (shape);
    }

    for (const auto& name : registry.order)
    {
        const auto& part = registry.parts.at (name);
        createControls (*this, name, context, part.grid, 0, 0);
    }

    resized();

    std::set<juce::String> active;

    for (const auto& source : context.matrix->getSourceNames())
        if (context.matrix->isActive (source))
            active.insert (source);

    for (const auto& source : active)
        partConnected (source);

    repaintListenerId = PartInterface::of (registry).addRepaintListener (this);
    partListenerId = context.matrix->getListeners().addPartListener (this);
    setCachedComponentImage (new RepaintGate (*this));
    timer.startTimer (5);
}

PanelHolder::~PanelHolder()
{
    context.matrix->getListeners().removePartListener (partListenerId);
    PartInterface::of (*context.partManager).removeRepaintListener (repaintListenerId);

    while (! updaters.empty())
        updaters.pop_back();

    shapes.clear();

    while (! controls.empty())
        controls.pop_back();

    timer.stopTimer();
    // The gate asks this holder whether to pass invalidations on; it goes while the holder is whole.
    setCachedComponentImage (nullptr);
}

void PanelHolder::addControl (juce::String part, std::unique_ptr<juce::Component> component, GridPoint position,
                              float width, float height, std::function<void (const Shape&)> refinePlace)
{
    auto* shown = component.get();
    controls.push_back ({ std::move (part), std::move (component), position, width, height, std::move (refinePlace) });
    addAndMakeVisible (shown, -1);
}

void PanelHolder::resized()
{
    cellHeight = (float) getHeight() / gridRows;
    cellWidth = (float) getWidth() / (gridColumns * 1.005f);
    inset = 0.15f * cellWidth;

    auto& theme = currentTheme (context);

    for (auto& [name, shape] : shapes)
        shape->layOut (cellWidth, cellHeight, inset, theme);

    for (auto& control : controls)
    {
        const auto found = shapes.find (control.partName);

        if (found == shapes.end())
            continue;

        const auto& shape = *found->second;
        const auto offset = shape.placementOffset;
        const auto scale = shape.placementScale;
        const float left = (offset.x + scale.x) * control.position.x
                           + (offset.x + (float) shape.column * shape.cellSize.x);
        const float top = (offset.y + scale.y) * control.position.y
                          + (2.5f * offset.y + (float) shape.row * shape.cellSize.y);
        control.component->setBounds (juce::roundToInt (left), juce::roundToInt (top),
                                      juce::roundToInt (2.0f * (control.width * scale.x)),
                                      juce::roundToInt (scale.y * control.height));

        if (control.refinePlace)
            control.refinePlace (shape);
    }
}

void PanelHolder::paintBackground (juce::Graphics& g, Theme& theme)
{
    g.fillAll (theme.background());

    for (auto& [name, shape] : shapes)
    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (shape->outline);
        {
            juce::Graphics::ScopedSaveState filled (g);
            g.setGradientFill (shape->fill);
            g.fillPath (shape->outline);
        }
        // Clipped to the outline, so the flag never pokes out of the module's corner.
        g.setColour (theme.corner());
        g.fillPath (shape->cornerFlag);
    }
}

bool PanelHolder::keepBackground (Theme& theme)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;

    const auto& themeName = PartInterface::of (*context.partManager).currentTheme;

    if (background.getWidth() != getWidth() || background.getHeight() != getHeight() || backgroundTheme != &theme
        || backgroundThemeName != themeName)
    {
        background = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
        juce::Graphics drawn (background);
        paintBackground (drawn, theme);
        backgroundTheme = &theme;
        backgroundThemeName = themeName;
        ++generation;
    }

    return true;
}

void PanelHolder::paint (juce::Graphics& g)
{
    auto& theme = currentTheme (context);

    // The copy is exact only pixel for pixel: a scaled context (a dense screen, a host's zoom)
    // draws the background itself.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && keepBackground (theme))
        g.drawImageAt (background, 0, 0);
    else
        paintBackground (g, theme);
}

void PanelHolder::paintBackdrop (juce::Graphics& g, const juce::Component& over)
{
    auto& theme = currentTheme (context);
    const auto origin = getLocalPoint (&over, juce::Point<int>());

    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && keepBackground (theme))
    {
        g.drawImageAt (background, -origin.x, -origin.y);
        return;
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (-origin);
    paintBackground (g, theme);
}

void PanelHolder::paintOverChildren (juce::Graphics& g)
{
    auto& theme = currentTheme (context);
    const auto lines = theme.shapeColour();

    for (auto& [name, shape] : shapes)
    {
        g.setColour (lines);
        shape->outlineStroke.stroke (g, shape->outline, outlineStroke);

        // A title outside the area being painted would only be clipped away, glyph by glyph.
        const auto plate = shape->titlePlate;
        const auto reach = plate.expanded (shape->titleFont.getHeight()).getSmallestIntegerContainer();

        if (! g.clipRegionIntersects (reach))
            continue;

        g.setFont (shape->titleFont);
        g.setColour (theme.labelBackground());
        g.fillRect (plate.getX() + 2.0f, plate.getY() + 2.0f, juce::jmax (0.0f, plate.getWidth() - 4.0f),
                    juce::jmax (0.0f, plate.getHeight() - 4.0f));
        g.setColour (lines);
        shape->titleGlyphs.draw (g);
    }

    if (dragInProgress)
    {
        g.setColour (lines);
        g.drawLine (wire, 5.0f);
    }
}

juce::Rectangle<int> PanelHolder::wireArea (juce::Line<float> line)
{
    // The cable is 5 wide: 2.5 either side of its line, and a pixel of smoothing beyond.
    return juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (4.0f).getSmallestIntegerContainer();
}

void PanelHolder::dragging (juce::Component* from, juce::Point<float> start, juce::Point<float> current)
{
    // Only the cable moves on the holder itself: where it was and where it is now.
    auto changed = dragInProgress ? wireArea (wire) : juce::Rectangle<int>();
    dragInProgress = true;
    wire = { getLocalPoint (from, start), getLocalPoint (from, current) };
    changed = changed.getUnion (wireArea (wire));

    auto* under = getComponentAt (wire.getEnd().roundToInt());

    if (dropTarget != nullptr && dropTarget != under)
    {
        dropTarget->getProperties().set ("modulation drag", false);
        dropTarget->repaint();
        dropTarget = nullptr;
    }

    if (under != nullptr && under->getProperties().contains ("param id"))
    {
        under->getProperties().set ("modulation drag", true);
        dropTarget = under;
        under->repaint();
    }

    repaint (changed);
}

bool PanelHolder::endDragging (juce::String sourceName)
{
    bool routed = false;

    if (dropTarget != nullptr)
    {
        auto& targetProperties = dropTarget->getProperties();

        if (targetProperties.contains ("param id"))
        {
            const bool replace = targetProperties.getWithDefault ("replace", "false").toString() == "true";
            context.matrix->setOrUpdateRouting (replace, sourceName, targetProperties["param id"].toString(), -1);
            targetProperties.set ("src id", sourceName);
            routed = true;
        }

        targetProperties.set ("modulation drag", false);
        dropTarget->repaint();
    }

    if (dragInProgress)
        repaint (wireArea (wire));

    dropTarget = nullptr;
    dragInProgress = false;
    return routed;
}

void PanelHolder::applyPartConnected (juce::String name)
{
    const auto found = shapes.find (name);

    if (found == shapes.end())
        return;

    // The lamp repaints itself in the lamps' step of this pass.
    found->second->handle.led.turnOn();
}

void PanelHolder::applyPartDisconnected (juce::String name)
{
    const auto found = shapes.find (name);

    if (found == shapes.end())
        return;

    found->second->handle.led.turnOff();
}

void PanelHolder::followVisibility()
{
    if (++passesSinceVisibilityCheck < passes_per_visibility_check)
        return;

    passesSinceVisibilityCheck = 0;

    // Without a window (a holder painted into an image) nothing is held back.
    const bool hidden = getPeer() != nullptr && ! isShowing();

    if (held && ! hidden)
    {
        held = false;
        // Whatever changed while minimised was never drawn.
        repaint();
    }

    held = hidden;
}

void PanelHolder::maybeRepaint()
{
    followVisibility();

    if (resetPending.exchange (false))
        for (auto& updater : updaters)
            updater->resetUI();

    drainEvents();

    for (auto& updater : updaters)
        updater->update();

    // The controls are fixed once the editor is built; which of them are polled is found once.
    if (polled.size() != controls.size())
    {
        polled.clear();
        for (auto& control : controls)
            polled.push_back (dynamic_cast<maybeUpdater*> (control.component.get()));
    }

    for (auto* control : polled)
        if (control != nullptr)
            control->maybeRepaint();

    for (auto& [name, shape] : shapes)
    {
        if (shape->hasSource)
        {
            if (context.matrix->isActive (name))
                shape->handle.led.turnOn();
            else
                shape->handle.led.turnOff();
        }

        shape->maybeRepaint();
    }
}

void PanelHolder::shouldRepaint()
{
    resized();
    repaint();
}

void PanelHolder::updateRoutes() {}

/*
 * Checks PanelHolder, the surface that lays out modules and their controls, by building it on a
 * real processor and reading its members, painted pixels and the modulation matrix. HolderRig
 * supplies the processor and holder, and CableRig adds three knobs and synthetic mouse events for
 * dragging a source's cable onto a target. Setting a size triggers layout, so geometry is read
 * after setSize or resized. Matrix changes only set pending flags and queue events; maybeRepaint
 * then applies them in a fixed order, so lamp checks run passes first. The last tests create and
 * destroy holders while the matrix keeps reporting, also from a second thread.
 */
#include "ControlRig.h"

#include "controls/ControlKnob.h"
#include "controls/ModTargetControl.h"
#include "controls/QuantControls.h"
#include "WaitFor.h"
#include "editor/PanelHolder.h"

#include <atomic>
#include <thread>

namespace
{
using Corners = std::vector<juce::Point<float>>;

/** A rig holding a real processor, a contrast theme and a holder built on it. Controls added by a
    test are placed by the layout that setSize triggers. */
struct HolderRig
{
    // Visible, as in the editor: the cable only finds controls on a showing holder.
    HolderRig() : holder (std::make_unique<PanelHolder> (rig.ctx)) { holder->setVisible (true); }

    /** Adds a component under a module and returns it. */
    template <typename ComponentType>
    ComponentType& add (const juce::String& module, std::unique_ptr<ComponentType> component, GridPoint at, float w,
                        float h)
    {
        // The reference is taken before the move because `component` is null afterwards. The
        // holder owns the object from then on, so the reference lasts as long as the holder keeps
        // the control.
        auto& added = *component;
        holder->addControl (module, std::move (component), at, w, h);
        return added;
    }

    // Uses at(), so a misspelt module name throws instead of inserting a null shape that would
    // then be dereferenced.
    Shape& shape (const juce::String& name) { return *holder->shapes.at (name); }

    /** Runs update passes until the lamp of `module` is no longer off, at most `limit` passes;
        returns the passes it took, or -1. */
    int passesUntilLampLeavesOff (const juce::String& module, int limit)
    {
        // Passes count from 1 and the lamp is read after each one, so a lamp lit by the very next
        // maybeRepaint gives 1. The passes really run: they also drain queued events and update
        // the controls.
        for (int pass = 1; pass <= limit; ++pass)
        {
            holder->maybeRepaint();

            if (shape (module).handle.led.state != LED::State::off)
                return pass;
        }

        return -1;
    }

    // Counts active matrix slots joining source to target. It returns a number rather than a bool
    // so that a test can tell one route from a duplicate, and an added route from a replaced one.
    int routeCount (const juce::String& source, const juce::String& target)
    {
        int count = 0;

        for (const auto& [slot, active, s, t] : rig.matrix().getRoutings())
            if (active && s == source && t == target)
                ++count;

        return count;
    }

    // Declared before `holder` because the holder is built from rig.ctx. Members are destroyed in
    // reverse order, so the holder can still remove its listeners from a living processor.
    ControlRig rig;
    std::unique_ptr<PanelHolder> holder;
};

// Turns a corner list into text such as "(0, 0) (5, 0)", so a failed comparison prints both
// outlines in readable form. An empty list gives an empty string, which is how the cases without
// an outline compare equal.
juce::String describe (const Corners& corners)
{
    juce::String text;

    for (auto c : corners)
        text << "(" << c.x << ", " << c.y << ") ";

    return text.trimEnd();
}

// One grid and the outline it should give. `cells` is indexed row first, while the corners are
// (column, row) points on the grid lines, so the cell in row 0, column 1 spans (1, 0) to (2, 1).
struct TraceCase
{
    const char* what;
    std::vector<std::vector<int>> cells;
    // Order matters. The list starts at the top left corner of the first cell of value 1 in
    // reading order and runs clockwise with y pointing down.
    Corners expected;
};

// Only changes of direction give a corner, so a straight row of five cells still has four. In the
// L, the walk goes right to (3, 0), down to (3, 1), back left to the inner corner (1, 1), down to
// (1, 2) and left to (0, 2), from where it closes up to the start.
TEST (OutlineTracer, FollowsTheEdgeOfTheModulesCellsClockwise)
{
    const TraceCase cases[] = {
        { "one row of five", { { 1, 1, 1, 1, 1 } }, { { 0, 0 }, { 5, 0 }, { 5, 1 }, { 0, 1 } } },
        { "two by two", { { 1, 1 }, { 1, 1 } }, { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } } },
        { "an L", { { 1, 1, 1 }, { 1, 0, 0 } }, { { 0, 0 }, { 3, 0 }, { 3, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } } },
        { "first cell not at the origin",
          { { 0, 1 }, { 1, 1 } },
          { { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 1 }, { 1, 1 } } },
        { "a single cell", { { 0, 0 }, { 0, 1 } }, { { 1, 1 }, { 2, 1 }, { 2, 2 }, { 1, 2 } } },
        // Only value 1 belongs: the walk turns at a cell holding anything else.
        { "other values are empty", { { 1, 2, 1 } }, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } } },
        // A hole inside the block is not part of the outer edge.
        { "a ring", { { 1, 1, 1 }, { 1, 0, 1 }, { 1, 1, 1 } }, { { 0, 0 }, { 3, 0 }, { 3, 3 }, { 0, 3 } } },
        { "a step down on the right",
          { { 1, 1, 0 }, { 1, 1, 1 } },
          { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 3, 1 }, { 3, 2 }, { 0, 2 } } },
        { "no cell of value 1", { { 0, 2 }, { 3, 0 } }, {} },
        { "no rows", {}, {} }
    };

    for (const auto& c : cases)
    {
        const auto traced = traceOutlineCorners (GridLayout (c.cells));
        EXPECT_EQ (describe (traced), describe (c.expected)) << c.what;
    }
}

// Pins the layout to exact figures at one size. Since the parts are derived from the cell size and
// the inset, a change to either shows up in most of the checks below.
TEST (PanelHolderLayout, CellsHandleOutlineFlagAndTitleAt1344By913)
{
    HolderRig r;
    r.holder->setSize (1344, 913);

    // At this size the holder is 1344 / 51.435 = 26.13 cells wide and 913 / 112.716 = 8.1 cells
    // high. The inset follows the cell width alone: 0.15 x 51.435 = 7.715, and the same amount is
    // used vertically.
    EXPECT_NEAR (r.holder->cellWidth, 51.435f, 0.001f);
    EXPECT_NEAR (r.holder->cellHeight, 112.716f, 0.001f);
    EXPECT_NEAR (r.holder->inset, 7.715f, 0.001f);

    auto& quillet = r.shape ("Quillet");
    // The handle's right edge, 797 + 25 = 822, and its top, 118, coincide with those of the corner
    // flag checked below, so the lamp sits in the flag's corner.
    EXPECT_EQ (quillet.handle.getBounds(), juce::Rectangle<int> (797, 118, 25, 25));
    EXPECT_EQ (quillet.handle.getParentComponent(), r.holder.get());

    const auto box = quillet.outline.getBounds();
    // The left edge is column 8 plus the inset: 8 x 51.435 + 7.715 = 419.20. The top is one row
    // plus the inset, 112.716 + 7.715 = 120.43, and the height is one row less the inset, 105.00,
    // so the bottom edge lies on the row line at 225.43.
    EXPECT_NEAR (box.getX(), 419.20f, 0.01f);
    EXPECT_NEAR (box.getY(), 120.43f, 0.01f);
    EXPECT_NEAR (box.getWidth(), 402.22f, 0.01f);
    EXPECT_NEAR (box.getHeight(), 105.00f, 0.01f);
    // The corners are rounded off: the outline's own corner point lies outside it.
    EXPECT_FALSE (quillet.outline.contains (box.getX() + 1.0f, box.getY() + 1.0f));
    EXPECT_TRUE (quillet.outline.contains (box.getCentre()));

    const auto flag = quillet.cornerFlag.getBounds();
    EXPECT_NEAR (flag.getX(), 767.5f, 0.01f);
    EXPECT_NEAR (flag.getY(), 118.0f, 0.01f);
    EXPECT_NEAR (flag.getRight(), 822.0f, 0.01f);
    EXPECT_NEAR (flag.getBottom(), 172.5f, 0.01f);
    // The triangle's free corner is the bottom left one.
    EXPECT_TRUE (quillet.cornerFlag.contains (815.0f, 160.0f));
    // The slanted edge runs from (767.5, 118) to (822, 172.5). At x = 815 it is at y = 165.5, so y
    // = 160 is still above it and inside; at x = 775 it is at y = 125.5, so y = 160 is below it
    // and outside.
    EXPECT_FALSE (quillet.cornerFlag.contains (775.0f, 160.0f));

    // The title height is 0.13 of a row, 0.13 x 112.716 = 14.653, and the font is one and a half
    // times that, 21.98. The anchor lies one more inset to the right of the outline: 419.20 +
    // 7.715 = 426.91.
    EXPECT_NEAR (quillet.titleHeight, 14.653f, 0.001f);
    EXPECT_NEAR (quillet.titleFont.getHeight(), 21.98f, 0.01f);
    EXPECT_NEAR (quillet.titleAnchor.x, 426.91f, 0.01f);
    EXPECT_NEAR (quillet.titleAnchor.y, 227.75f, 0.01f);
    // An ASSERT, because the glyphs at index 0 and 8 are read below. The spaces around the name
    // count as glyphs, which makes nine.
    ASSERT_EQ (quillet.titleGlyphs.getNumGlyphs(), juce::String (" Quillet ").length());
    EXPECT_NEAR (quillet.titleGlyphs.getGlyph (0).getLeft(), 426.91f, 0.01f);
    EXPECT_NEAR (quillet.titleGlyphs.getGlyph (0).getBaselineY(), 227.75f, 0.01f);
    // The plate holds the spaces too and straddles the outline's bottom edge.
    const auto plate = quillet.titlePlate;
    EXPECT_NEAR (plate.getX(), 426.91f, 0.01f);
    EXPECT_NEAR (plate.getRight(), quillet.titleGlyphs.getGlyph (8).getRight(), 0.01f);
    EXPECT_LT (plate.getY(), box.getBottom());
    EXPECT_GT (plate.getBottom(), box.getBottom());

    // Without a source: no handle on the holder and no flag. A block of three rows reaches
    // 0.98 of its last row.
    auto& quant = r.shape ("Quant");
    EXPECT_EQ (quant.handle.getParentComponent(), nullptr);
    EXPECT_TRUE (quant.cornerFlag.isEmpty());
    EXPECT_NEAR (quant.outline.getBounds().getHeight(), 2.98f * 112.716f - 7.715f, 0.01f);
    // The same rule as for Quillet with column 16: 16 x 51.435 + 7.715 = 830.68.
    EXPECT_NEAR (quant.outline.getBounds().getX(), 16.0f * 51.435f + 7.715f, 0.01f);
}

TEST (PanelHolderLayout, EveryModuleHasAnOutlineInsideTheHolderAndSourcesHaveHandles)
{
    HolderRig r;
    r.holder->setSize (1344, 913);
    const auto area = r.holder->getLocalBounds().toFloat();
    int handles = 0;

    // The totals, 20 modules here and 8 with a source below, catch a module that was dropped or
    // added, which the loop alone would not notice.
    ASSERT_EQ (r.holder->shapes.size(), 20u);

    for (auto& [name, shape] : r.holder->shapes)
    {
        EXPECT_FALSE (shape->outline.isEmpty()) << name;
        EXPECT_TRUE (area.contains (shape->outline.getBounds())) << name;
        EXPECT_TRUE (area.contains (shape->titlePlate)) << name;
        // Ties the two ways of telling a source module together: a module has a flag exactly when
        // hasSource is set.
        EXPECT_EQ (shape->hasSource, ! shape->cornerFlag.isEmpty()) << name;

        if (shape->hasSource)
        {
            ++handles;
            EXPECT_TRUE (shape->handle.isVisible()) << name;
            // Without the holder as its listener a handle could be dragged but no cable would
            // follow, since the holder keeps the wire and the drop target.
            EXPECT_EQ (shape->handle.listener, r.holder.get()) << name;
        }
    }

    EXPECT_EQ (handles, 8);
}

// Position and size are given in panel units, and `expected` is in whole pixels of the holder, not
// of the module.
struct PlacementCase
{
    const char* what;
    GridPoint at;
    float w, h;
    juce::Rectangle<int> expected;
};

// Positions and sizes scale differently. Knob and button are 3.2 units apart and land 140 pixels
// apart, about 44 per unit, while a width of 1.1 units becomes 62 pixels, about 56 per unit.
// Negative offsets are allowed and move a control up from the module's reference point.
TEST (PanelHolderLayout, ControlsArePlacedInPanelUnitsOfTheirModule)
{
    const PlacementCase cases[] = {
        { "knob", { 0.15f, -0.15f }, 1.1f, 1.2f, { 1102, 805, 62, 88 } },
        { "button", { 3.35f, -0.05f }, 1.3f, 1.2f, { 1242, 813, 74, 88 } },
        { "switch", { 1.71f, -0.1f }, 1.1f, 1.05f, { 1170, 809, 62, 77 } },
        { "lower button", { 3.35f, 0.45f }, 1.3f, 1.2f, { 1242, 855, 74, 88 } }
    };

    HolderRig r;
    std::vector<juce::Component*> added;

    for (const auto& c : cases)
        added.push_back (&r.add ("Control", std::make_unique<juce::Component>(), c.at, c.w, c.h));

    r.holder->setSize (1344, 913);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (added[i]->getBounds(), cases[i].expected) << cases[i].what;
        EXPECT_EQ (added[i]->getParentComponent(), r.holder.get());
        EXPECT_TRUE (added[i]->isVisible());
    }

    // Added in front of everything before it.
    EXPECT_EQ (r.holder->getIndexOfChildComponent (added.back()), r.holder->getNumChildComponents() - 1);

    // A later size moves them along.
    r.holder->setSize (672, 456);
    // Half the width and nearly half the height halve the first knob's bounds: 1102 becomes 551,
    // 62 becomes 31 and 88 becomes 44. The panel units must therefore be kept with the control and
    // not replaced by the first pixels.
    EXPECT_EQ (added[0]->getBounds(), juce::Rectangle<int> (551, 402, 31, 44));
}

// Samples single pixels, so the coordinates rest on the geometry for 1344 by 913 and must move
// with it. Both themes are tried so that a fixed colour in the paint code cannot pass.
TEST (PanelHolderPaint, OutlineFlagTitleAndFillInTheThemesColours)
{
    for (const auto& themeName : bothThemes)
    {
        HolderRig r;
        r.rig.useTheme (themeName);
        r.holder->setSize (1344, 913);
        auto& theme = r.rig.theme();
        const auto image = paintToImage (*r.holder);
        // Truncates to the pixel containing the point, so the layout's fractional coordinates can
        // be used directly: y = 120.43 reads pixel row 120.
        auto at = [&image] (float x, float y) { return image.getPixelAt ((int) x, (int) y); };

        // Between modules: the holder's background.
        EXPECT_TRUE (closeTo (at (200.0f, 116.0f), theme.background())) << themeName;
        // The Quillet outline's top edge and the Clock outline's left edge.
        EXPECT_TRUE (closeTo (at (620.0f, 120.43f), theme.shapeColour())) << themeName;
        EXPECT_TRUE (closeTo (at (7.715f, 170.0f), theme.shapeColour())) << themeName;
        // The flag inside the Quillet outline, beside its lamp.
        EXPECT_TRUE (closeTo (at (785.0f, 128.0f), theme.corner())) << themeName;
        // The Clock's fill runs from the panel colour at the bottom left to a lighter one at the top right.
        EXPECT_TRUE (closeTo (at (12.0f, 180.0f), theme.panelBackground(), 3)) << themeName;
        EXPECT_TRUE (closeTo (at (380.0f, 135.0f), theme.panelBackground().brighter (0.065f), 3)) << themeName;

        // The plate hides the outline under the title; the title is drawn on it.
        const auto plate = r.shape ("Quillet").titlePlate;
        // y = 225.43 is the outline's bottom edge, so the outline's colour would show here if the
        // plate were painted first or not at all. The x lies in the title's leading space, where
        // no letter covers the plate.
        EXPECT_TRUE (closeTo (at (plate.getX() + 2.5f, 225.43f), theme.labelBackground())) << themeName;
        // The title has the same colour as the outline, so the scan stays two pixels inside the
        // plate, where the outline is hidden and matching pixels can only be text.
        int textPixels = 0;

        for (int y = (int) plate.getY() + 2; y < (int) plate.getBottom() - 2; ++y)
            for (int x = (int) plate.getX() + 2; x < (int) plate.getRight() - 2; ++x)
                if (closeTo (image.getPixelAt (x, y), theme.shapeColour(), 8))
                    ++textPixels;

        EXPECT_GT (textPixels, 40) << themeName;
    }
}

TEST (PanelHolderLayout, ATitleFollowsTheThemesFontAfterAThemeChange)
{
    HolderRig r;
    r.holder->setSize (1344, 913);
    const auto before = r.shape ("Quillet").titlePlate;

    struct BigFontTheme : ContrastTheme
    {
        // The base returns a reference, so the font has to live in a member; a local would be gone
        // when the caller reads it. Each call overwrites the font returned before.
        juce::Font& getFont (float height) override
        {
            big = juce::Font (3.0f * height);
            return big;
        }
        juce::Font big;
    };

    PartInterface::of (*r.rig.ctx.partManager).themes["Big"] = std::make_unique<BigFontTheme>();
    r.rig.useTheme ("Big");
    r.holder->shouldRepaint();

    // The layout asks for a font of the title height, so this theme gives 3 x 14.653 = 43.96 where
    // the first one gave 21.98. No setSize happens in between: shouldRepaint alone has to rebuild
    // the font, the glyphs and the plate.
    EXPECT_NEAR (r.shape ("Quillet").titleFont.getHeight(), 3.0f * 14.653f, 0.01f);
    EXPECT_GT (r.shape ("Quillet").titlePlate.getWidth(), 1.5f * before.getWidth());
}

//==============================================================================
// Cables.

/** Where a point of the holder lies in the handle's coordinates. */
juce::Point<float> inHandle (DragControl& handle, juce::Point<int> holderPoint)
{
    // A plain subtraction is enough because the handle is a direct child of the holder. For a
    // handle at (797, 118), the holder point (200, 116) becomes (-597, -2); points outside the
    // handle are normal during a drag.
    return (holderPoint - handle.getPosition()).toFloat();
}

// Adds three rate knobs under the Control module, side by side, and drives the handles' mouse
// methods directly. The knobs are added before setSize so that they have bounds to aim at.
struct CableRig : HolderRig
{
    CableRig()
    {
        knobs[0] = &add ("Control", knob (RANDOM1_RATE.getParamID()), { 0.15f, -0.15f }, 1.1f, 1.2f);
        knobs[1] = &add ("Control", knob (RANDOM2_RATE.getParamID()), { 1.6f, -0.15f }, 1.1f, 1.2f);
        knobs[2] = &add ("Control", knob (ENV1_RATE.getParamID()), { 3.05f, -0.15f }, 1.1f, 1.2f);
        holder->setSize (1344, 913);
    }

    std::unique_ptr<ControlKnob> knob (const juce::String& id)
    {
        return std::make_unique<ControlKnob> (rig.ctx, id, id, false, nullptr, false);
    }

    DragControl& handle (const juce::String& module) { return shape (module).handle; }

    // Sends a drag to the handle with the button held, as if the mouse had moved to a point of the
    // holder. No mouseDown is needed first: the first drag starts the cable, and later ones move
    // its end.
    void dragTo (const juce::String& module, juce::Point<int> holderPoint)
    {
        auto& h = handle (module);
        h.mouseDrag (mouseEvent (h, inHandle (h, holderPoint), juce::ModifierKeys::leftButtonModifier,
                                 h.cableStart, 1, true));
    }

    // Ends the drag at the given point with no button held. Call it with the same module as
    // dragTo, since each handle reports its own source.
    void release (const juce::String& module, juce::Point<int> holderPoint)
    {
        auto& h = handle (module);
        h.mouseUp (mouseEvent (h, inHandle (h, holderPoint), {}, h.cableStart, 1, true));
    }

    // Collects the components that carry the drag mark, searching inside each control as well,
    // because the mark may sit on a nested part such as a box or a polarity switch. Comparing the
    // whole list also proves that nothing else is marked.
    std::vector<juce::Component*> flagged()
    {
        std::vector<juce::Component*> result;

        for (auto& control : holder->controls)
            collectFlagged (*control.component, result);

        return result;
    }

    static void collectFlagged (juce::Component& c, std::vector<juce::Component*>& result)
    {
        // A component that was never marked has no such property, so the default of false covers
        // it as well as one whose mark was cleared.
        if ((bool) c.getProperties().getWithDefault ("modulation drag", false))
            result.push_back (&c);

        for (auto* child : c.getChildren())
            collectFlagged (*child, result);
    }

    /** A point between the modules, where no control will ever sit. */
    static inline const juce::Point<int> emptySpace { 200, 116 };

    // Borrowed pointers: the holder owns the knobs, so these are valid only while it lives.
    ControlKnob* knobs[3] {};
};

TEST (PanelHolderCable, OnlyTheControlUnderTheCableCarriesTheDragMark)
{
    CableRig r;

    // The cable goes from knob to knob without a release, so each step also shows that the
    // previous knob lost its mark.
    for (auto* target : r.knobs)
    {
        r.dragTo ("LFO 1", target->getBounds().getCentre());
        EXPECT_TRUE (r.holder->dragInProgress);
        ASSERT_EQ (r.flagged(), std::vector<juce::Component*> { target });
        EXPECT_EQ (r.holder->dropTarget, target);
        EXPECT_EQ (r.holder->wire.getEnd(), target->getBounds().getCentre().toFloat());
        // The wire is kept in the holder's coordinates, whereas cableStart is relative to the
        // handle, hence the added handle position.
        EXPECT_EQ (r.holder->wire.getStart(), r.handle ("LFO 1").getPosition().toFloat() + r.handle ("LFO 1").cableStart);
    }

    // Moving off every control clears the mark; releasing there makes no route.
    r.dragTo ("LFO 1", CableRig::emptySpace);
    EXPECT_TRUE (r.flagged().empty());
    EXPECT_EQ (r.holder->dropTarget, nullptr);
    const auto routesBefore = r.rig.matrix().getRoutings();
    r.release ("LFO 1", CableRig::emptySpace);
    EXPECT_FALSE (r.holder->dragInProgress);
    EXPECT_TRUE (r.flagged().empty());
    EXPECT_EQ (r.rig.matrix().getRoutings(), routesBefore);
    // The release has already ended the drag, so another endDragging has nothing to drop and
    // returns false.
    EXPECT_FALSE (r.holder->endDragging ("LFO 1"));
}

// A knob can have several sources. The route from Random 1 is made first so that the drop could
// wrongly overwrite it; both must be active afterwards, while "src id" names the latest source.
TEST (PanelHolderCable, ADropOnAKnobAddsARouteBesideTheOnesItHas)
{
    CableRig r;
    const auto id = RANDOM2_RATE.getParamID();
    r.rig.matrix().setOrUpdateRouting (false, "Random 1", id, -1);
    ASSERT_EQ (r.routeCount ("Random 1", id), 1);

    r.dragTo ("LFO 1", r.knobs[1]->getBounds().getCentre());
    r.release ("LFO 1", r.knobs[1]->getBounds().getCentre());

    EXPECT_EQ (r.routeCount ("LFO 1", id), 1);
    EXPECT_EQ (r.routeCount ("Random 1", id), 1);
    EXPECT_EQ (r.knobs[1]->getProperties()["src id"].toString(), "LFO 1");
    EXPECT_TRUE (r.flagged().empty());
    EXPECT_FALSE (r.holder->dragInProgress);
}

TEST (PanelHolderCable, ATargetMarkedReplaceTakesTheDroppedSourceInsteadOfItsOwn)
{
    CableRig r;
    const auto id = ENV1_RATE.getParamID();
    // This property is the only difference from the previous test's setup. With it, the same kind
    // of drop leaves counts of 1 and 0 instead of 1 and 1.
    r.knobs[2]->getProperties().set ("replace", "true");
    r.rig.matrix().setOrUpdateRouting (false, "Random 1", id, -1);

    r.dragTo ("LFO 1", r.knobs[2]->getBounds().getCentre());
    r.release ("LFO 1", r.knobs[2]->getBounds().getCentre());

    EXPECT_EQ (r.routeCount ("LFO 1", id), 1);
    EXPECT_EQ (r.routeCount ("Random 1", id), 0);
}

TEST (PanelHolderCable, ADropOnTheNoteSelectorMakesTheSourceDriveThePitch)
{
    CableRig r;
    auto& note = r.add ("Control", std::make_unique<NoteTarget> (r.rig.ctx), { 0.0f, -3.0f }, 2.0f, 0.5f);
    // The control was added after setSize had run, so the layout is repeated by hand. Without
    // bounds its centre would not be a point on the control, which the next check guards against.
    r.holder->resized();
    ASSERT_FALSE (note.getBounds().isEmpty());
    ASSERT_EQ (r.rig.matrix().getMidiNoteModulator(), "Quillet");

    r.dragTo ("Sequencer", note.getBounds().getCentre());
    // The mark is on the box inside the selector, not on the selector that was added to the
    // holder.
    EXPECT_EQ (r.flagged(), std::vector<juce::Component*> { &note.box });
    r.release ("Sequencer", note.getBounds().getCentre());

    // The pitch source is a setting of its own in the matrix, with one source at a time, so the
    // drop replaces Quillet rather than adding a route beside it.
    EXPECT_EQ (r.rig.matrix().getMidiNoteModulator(), "Sequencer");
    EXPECT_EQ (note.box.getProperties()["src id"].toString(), "Sequencer");
}

TEST (PanelHolderCable, ADropOnASlotRowsPolarityRoutesToThatSlotsPolarity)
{
    CableRig r;
    auto& row = r.add ("ModControls", std::make_unique<ModTargetControl> (r.rig.ctx, 3), { 0.0f, 2.0f }, 3.0f, 0.6f);
    r.holder->resized();
    auto& polarity = *row.polarity;
    // The switch is nested in the row, so its own bounds are relative to the row. The centre has
    // to be converted to the holder's coordinates before the cable can be aimed at it.
    const auto centre = r.holder->getLocalPoint (&polarity, polarity.getLocalBounds().getCentre());
    ASSERT_FALSE (polarity.getBounds().isEmpty());
    const auto id = polarity.getProperties()["param id"].toString();
    // The row was built for slot 3, and the drop uses this id as the route's target. Checking it
    // first separates a wrongly named switch from a failed drop.
    ASSERT_EQ (id, "Mod Slot Polarity 3");

    r.dragTo ("Random 2", centre);
    EXPECT_EQ (r.flagged(), std::vector<juce::Component*> { &polarity });
    r.release ("Random 2", centre);

    EXPECT_EQ (r.routeCount ("Random 2", id), 1);
}

TEST (PanelHolderCable, TheRoutedSourcesLampLightsWithinAFewPasses)
{
    CableRig r;
    ASSERT_EQ (r.handle ("LFO 1").led.state, LED::State::off);
    // Without a route the lamp must stay off through three passes; otherwise lighting up after the
    // drop would prove nothing.
    ASSERT_EQ (r.passesUntilLampLeavesOff ("LFO 1", 3), -1);

    r.dragTo ("LFO 1", r.knobs[0]->getBounds().getCentre());
    r.release ("LFO 1", r.knobs[0]->getBounds().getCentre());

    EXPECT_LE (r.passesUntilLampLeavesOff ("LFO 1", 3), 2);
    auto& lamp = r.handle ("LFO 1").led;
    // Needed beside the pass count: a lamp that never left off gives -1, which is also at most 2.
    EXPECT_EQ (lamp.state, LED::State::turningOn);

    // The lamp finishes turning on as it is painted, and stays on through later passes.
    for (int paints = 0; paints < 4 && lamp.state != LED::State::on; ++paints)
        paintToImage (lamp);

    // Each pass asks the matrix again; an active source must not send a lit lamp back to
    // turningOn.
    for (int pass = 0; pass < 3; ++pass)
        r.holder->maybeRepaint();

    EXPECT_EQ (lamp.state, LED::State::on);
}

//==============================================================================
// The pass and the listeners.

TEST (PanelHolderPass, ActiveSourcesQueueTheirLampsAtConstructionAndTheFirstPassLightsThem)
{
    HolderRig r;
    r.holder->setSize (1344, 913);
    ASSERT_TRUE (r.rig.matrix().isActive ("Quillet"));

    // The constructor only queues the lamps of active sources. The state stays off until a pass
    // applies the queue, which then clears the flag.
    EXPECT_TRUE (r.holder->eventsPending.load());
    EXPECT_EQ (r.shape ("Quillet").handle.led.state, LED::State::off);

    r.holder->maybeRepaint();

    EXPECT_EQ (r.shape ("Quillet").handle.led.state, LED::State::turningOn);
    EXPECT_EQ (r.shape ("LFO 1").handle.led.state, LED::State::off);
    EXPECT_FALSE (r.holder->eventsPending.load());
}

/** Records what the pass does, in order, into one log. */
struct PassLog
{
    std::vector<juce::String> entries;
};

struct LoggingUpdater : UpdateAdapter
{
    LoggingUpdater (PassLog& l, juce::String n) : log (l), name (std::move (n)) {}
    void update() override { log.entries.push_back ("update " + name); }
    void resetUI() override { log.entries.push_back ("reset " + name); }
    PassLog& log;
    juce::String name;
};

// Records when the pass reaches a control and whether the watched lamp was rising at that moment.
// This makes a lamp state that lasts only part of a pass visible in the log.
struct LoggingControl : juce::Component, maybeUpdater
{
    LoggingControl (PassLog& l, juce::String n, LED& watched) : log (l), name (std::move (n)), lamp (watched) {}

    void maybeRepaint() override
    {
        log.entries.push_back ("control " + name + (lamp.state == LED::State::turningOn ? " lamp rising" : ""));
    }

    PassLog& log;
    juce::String name;
    LED& lamp;
};

// Logs each event as it is applied, not as it is queued, then calls the base so that the lamp
// still changes. The constructor's events are logged too, since they wait for the first pass.
struct LoggingHolder : PanelHolder
{
    LoggingHolder (ContextAdapter c, PassLog& l) : PanelHolder (std::move (c)), log (l) {}

    void applyPartConnected (juce::String name) override
    {
        log.entries.push_back ("connected " + name);
        PanelHolder::applyPartConnected (name);
    }

    void applyPartDisconnected (juce::String name) override
    {
        log.entries.push_back ("disconnected " + name);
        PanelHolder::applyPartDisconnected (name);
    }

    PassLog& log;
};

TEST (PanelHolderPass, ResetsThenEventsThenUpdatersThenControlsThenLamps)
{
    ControlRig rig;
    // Declared before the holder, because the holder, its controls and its updaters keep
    // references to the log.
    PassLog log;
    LoggingHolder holder (rig.ctx, log);
    auto& lamp = holder.shapes.at ("LFO 1")->handle.led;
    holder.addControl ("Control", std::make_unique<LoggingControl> (log, "a", lamp), { 0, 0 }, 1, 1);
    holder.addControl ("Clock", std::make_unique<LoggingControl> (log, "b", lamp), { 0, 0 }, 1, 1);
    holder.updaters.push_back (std::make_unique<LoggingUpdater> (log, "1"));
    holder.updaters.push_back (std::make_unique<LoggingUpdater> (log, "2"));
    holder.setSize (1344, 913);

    // The construction's own lamp events, then a quiet pass.
    holder.maybeRepaint();
    log.entries.clear();
    holder.maybeRepaint();
    EXPECT_EQ (log.entries, (std::vector<juce::String> { "update 1", "update 2", "control a", "control b" }));

    // LFO 1 has no route: the event turns its lamp on, the controls see that, and the lamps step
    // of the same pass, which asks the matrix, turns it off again.
    log.entries.clear();
    // The flag is set directly, while the two calls below queue events. The unknown module name
    // must still be delivered, in order, without disturbing the rest of the pass.
    holder.resetPending = true;
    holder.partConnected ("LFO 1");
    holder.partDisconnected ("No Such Module");
    holder.maybeRepaint();

    EXPECT_EQ (log.entries, (std::vector<juce::String> { "reset 1", "reset 2", "connected LFO 1",
                                                         "disconnected No Such Module", "update 1", "update 2",
                                                         "control a lamp rising", "control b lamp rising" }));
    // Still turningOn when the controls ran and turningOff now, which places the lamps step after
    // them.
    EXPECT_EQ (lamp.state, LED::State::turningOff);
    EXPECT_FALSE (holder.resetPending.load());
}

TEST (PanelHolderPass, APartEventMarksOnlyTheLampAndARepeatedOneNothing)
{
    HolderRig r;
    r.holder->setSize (1344, 913);
    auto& counter = countRepaints (*r.holder);
    auto& lamp = r.shape ("LFO 1").handle.led;
    lamp.turnOn();
    // Cleared by hand, so that a set flag further down can only come from the events under test.
    lamp.needsRepaint = false;
    const auto repaintsBefore = counter.count;

    // Calls the apply method directly, past the queue, so no other step of a pass can touch the
    // lamp or the counter. The lamp is already turningOn, so this repeated event must change
    // nothing.
    r.holder->applyPartConnected ("LFO 1");
    EXPECT_EQ (lamp.state, LED::State::turningOn);
    EXPECT_FALSE (lamp.needsRepaint);

    // The lamp, not the whole surface, repaints for an event that changes it.
    r.holder->applyPartDisconnected ("LFO 1");
    EXPECT_EQ (lamp.state, LED::State::turningOff);
    EXPECT_TRUE (lamp.needsRepaint);
    EXPECT_EQ (counter.count, repaintsBefore);
}

// Tests compare this with a count taken before their holders exist, because the part manager may
// have listeners of its own.
int repaintListenerCount (ControlRig& rig) { return (int) PartInterface::of (*rig.ctx.partManager).repaintListeners.size(); }

bool repaintListenerRegistered (ControlRig& rig, int id)
{
    for (const auto& e : PartInterface::of (*rig.ctx.partManager).repaintListeners.getEntries())
        if (e.id == id)
            return true;

    return false;
}

TEST (PanelHolderListeners, TwoHoldersOnOneProcessorEachRemoveOnlyTheirOwnEntries)
{
    // Both orders of destruction are run: removing by position or removing the latest entry could
    // pass in one order and take the wrong entry in the other.
    for (const bool firstGoesFirst : { true, false })
    {
        ControlRig rig;
        const int listenersBefore = repaintListenerCount (rig);
        auto first = std::make_unique<PanelHolder> (rig.ctx);
        auto second = std::make_unique<PanelHolder> (rig.ctx);

        EXPECT_NE (first->partListenerId, second->partListenerId);
        EXPECT_NE (first->repaintListenerId, second->repaintListenerId);
        EXPECT_EQ (repaintListenerCount (rig), listenersBefore + 2);

        // References to the owning pointers, so resetting `gone` or `kept` destroys the real
        // holder.
        auto& gone = firstGoesFirst ? first : second;
        auto& kept = firstGoesFirst ? second : first;
        const int keptRepaintId = kept->repaintListenerId;
        gone.reset();

        EXPECT_EQ (repaintListenerCount (rig), listenersBefore + 1);
        EXPECT_TRUE (repaintListenerRegistered (rig, keptRepaintId));

        // The matrix still reports to the one left.
        kept->maybeRepaint();
        // The pass above emptied the queue left by construction, so a set flag after the next
        // change can only come from a fresh report to this holder.
        ASSERT_FALSE (kept->eventsPending.load());
        rig.matrix().setOrUpdateRouting (false, "LFO 2", RANDOM1_RATE.getParamID(), -1);
        EXPECT_TRUE (kept->eventsPending.load());
        rig.matrix().clearRoutes();
        // A single route change sets eventsPending, while clearing all routes sets resetPending;
        // both must still reach the remaining holder.
        EXPECT_TRUE (kept->resetPending.load());

        kept.reset();
        EXPECT_EQ (repaintListenerCount (rig), listenersBefore);
        // With nobody listening, reports go nowhere (and touch nothing freed).
        rig.matrix().setOrUpdateRouting (false, "LFO 2", RANDOM1_RATE.getParamID(), -1);
        rig.matrix().clearRoutes();
    }
}

// Registers and removes holders on this thread while another one calls the matrix's listeners
// without pause. The final count shows that each holder took its entries with it.
TEST (PanelHolderListeners, HoldersComeAndGoWhileAnotherThreadEmptiesAndReportsRoutes)
{
    ControlRig rig;
    const int listenersBefore = repaintListenerCount (rig);
    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };

    // Stands in for the audio thread applying restored states over and over.
    std::thread restorer ([&] {
        while (! stop.load())
        {
            rig.matrix().clearRoutes();
            rig.matrix().getListeners().updateListeners ("LFO 1", RANDOM1_RATE.getParamID(), ModSourceEvent::connected, 1);
            rig.matrix().getListeners().updateListeners ("LFO 1", RANDOM1_RATE.getParamID(), ModSourceEvent::disconnected, 1);
            rounds.fetch_add (1);
        }
    });

    // Checks in this loop use EXPECT, not ASSERT: an early return would destroy a joinable
    // std::thread, which ends the whole program.
    for (int i = 0; i < 12; ++i)
    {
        auto holder = std::make_unique<PanelHolder> (rig.ctx);
        // Read after the holder is built. One round may already be half done, so the first
        // increment proves little; the second can only come from a round that began after the
        // holder was listening. With seen = 7, the wait ends at 9.
        const int seen = rounds.load();

        // Wait (in rounds of the other thread, not in time) until reports are flowing in.
        EXPECT_TRUE (waitFor (
            "two more rounds of the restoring thread", [&] { return rounds.load() >= seen + 2; },
            yieldStep));

        holder->maybeRepaint();
        // Destroyed while the other thread is still reporting, so removing the listeners has to
        // work alongside a report in progress.
        holder.reset();
    }

    // The thread uses the rig, the flag and the counter by reference, so it must be stopped and
    // joined before they go out of scope. Joining first also means that nothing is running when
    // the listeners are counted.
    stop = true;
    restorer.join();
    EXPECT_EQ (repaintListenerCount (rig), listenersBefore);
}
} // namespace

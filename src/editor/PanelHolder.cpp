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

Shape::Shape (ContextAdapter contextToUse, juce::String moduleName, GridLayout layout, bool withSource, int col,
              int rowIndex)
    : context (contextToUse), name (moduleName), grid (std::move (layout)), column (col), row (rowIndex),
      hasSource (withSource), handle (context, moduleName)
{
}

Shape::~Shape() = default;

void Shape::maybeRepaint()
{
    if (hasSource && handle.led.needsRepaint)
        handle.led.repaint();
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
    partListenerId = context.matrix->addPartListener (this);
    timer.startTimer (5);
}

PanelHolder::~PanelHolder()
{
    context.matrix->removePartListener (partListenerId);
    PartInterface::of (*context.partManager).removeRepaintListener (repaintListenerId);

    while (! updaters.empty())
        updaters.pop_back();

    shapes.clear();

    while (! controls.empty())
        controls.pop_back();

    timer.stopTimer();
}

void PanelHolder::addControl (juce::String part, std::unique_ptr<juce::Component> component, GridPoint position,
                              float width, float height)
{
    auto* shown = component.get();
    controls.push_back ({ std::move (part), std::move (component), position, width, height });
    addAndMakeVisible (shown, -1);
}

void PanelHolder::resized()
{
    cellHeight = (float) getHeight() / gridRows;
    cellWidth = (float) getWidth() / (gridColumns * 1.005f);
    inset = 0.15f * cellWidth;

    for (auto& [name, shape] : shapes)
    {
        shape->cellSize = { cellWidth, cellHeight };
        shape->placementOffset = { 0.3f * cellWidth, 0.1f * cellHeight };
        shape->placementScale = { 0.55f * cellWidth, 0.65f * cellHeight };

        if (shape->hasSource)
        {
            const int side = (int) (0.5f * cellWidth);
            const int x = (int) ((float) shape->column * cellWidth + (float) shape->grid.firstRowCells * cellWidth
                                 - (float) side);
            const int y = (int) ((float) shape->row * cellHeight + 0.05f * cellHeight);
            shape->handle.setBounds (x, y, side, side);
        }
    }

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
    }
}

void PanelHolder::paint (juce::Graphics& g)
{
    g.fillAll (currentTheme (context).background());
}

void PanelHolder::paintOverChildren (juce::Graphics& g)
{
    if (dragInProgress)
    {
        g.setColour (currentTheme (context).shapeColour());
        g.drawLine (wire, 5.0f);
    }
}

void PanelHolder::dragging (juce::Component* from, juce::Point<float> start, juce::Point<float> current)
{
    dragInProgress = true;
    wire = { getLocalPoint (from, start), getLocalPoint (from, current) };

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

    repaint();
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

    dropTarget = nullptr;
    dragInProgress = false;
    repaint();
    return routed;
}

void PanelHolder::applyPartConnected (juce::String name)
{
    const auto found = shapes.find (name);

    if (found == shapes.end())
        return;

    found->second->handle.led.turnOn();
    repaint();
}

void PanelHolder::applyPartDisconnected (juce::String name)
{
    const auto found = shapes.find (name);

    if (found == shapes.end())
        return;

    found->second->handle.led.turnOff();
    repaint();
}

void PanelHolder::maybeRepaint()
{
    if (resetPending.exchange (false))
        for (auto& updater : updaters)
            updater->resetUI();

    drainEvents();

    for (auto& updater : updaters)
        updater->update();

    for (auto& control : controls)
        if (auto* polled = dynamic_cast<maybeUpdater*> (control.component.get()))
            polled->maybeRepaint();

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

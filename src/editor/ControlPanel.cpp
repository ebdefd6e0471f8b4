#include "editor/ControlPanel.h"

#include "controls/Buttons.h"
#include "controls/ControlKnob.h"
#include "controls/PartInterface.h"
#include "editor/ValueTexts.h"
#include "editor/OwnerWindow.h"
#include "modulation/ModMatrix.h"
#include "parameters/params.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetLoaderDialog.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Stored in users' settings files; must never change.
const juce::String themeSettingKey { "theme" };

// Panel fill kept between the Options frame and the panel's outline, in pixels, where the
// Presets text leaves room for it.
constexpr float frameClearance = 1.0f;
// Finer than JUCE's default flattening, which may be off by more than that clearance.
constexpr float flatness = 0.05f;

/** The points of the frame that `button` draws (its box's outline stroked), relative to the
    button. */
std::vector<juce::Point<float>> framePointsOf (const TxtButton& button)
{
    juce::Path frame;
    button.outlineStroke.createStrokedPath (frame, button.boxPath, {},
                                            juce::Path::defaultToleranceForMeasurement / flatness);
    std::vector<juce::Point<float>> points;
    for (juce::PathFlatteningIterator point (frame, {}, flatness); point.next();)
        points.push_back ({ point.x2, point.y2 });
    return points;
}

/** The pieces of the middle of the panel's outline that come within `area`. */
std::vector<juce::Line<float>> outlineWithin (const juce::Path& outline, juce::Rectangle<float> area)
{
    std::vector<juce::Line<float>> pieces;
    for (juce::PathFlatteningIterator piece (outline, {}, flatness); piece.next();)
    {
        const juce::Line<float> line (piece.x1, piece.y1, piece.x2, piece.y2);
        if (area.intersects (juce::Rectangle<float> (line.getStart(), line.getEnd())))
            pieces.push_back (line);
    }
    return pieces;
}

/** How near the frame's points, moved to `origin`, come to the outline's pieces. */
float closestApproach (const std::vector<juce::Point<float>>& frame, juce::Point<float> origin,
                       const std::vector<juce::Line<float>>& outline)
{
    auto closest = std::numeric_limits<float>::max();
    juce::Point<float> onLine;
    for (const auto& point : frame)
        for (const auto& piece : outline)
            closest = juce::jmin (closest, piece.getDistanceFromPoint (point + origin, onLine));
    return closest;
}

/** Where the ink of the text of `button` ends below, relative to the button. */
float textBottomOf (const TxtButton& button)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (button.font, button.onText, 0.0f, 0.0f, button.box.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), button.box.getX(), button.box.getY(), button.box.getWidth(),
                          button.box.getHeight(), juce::Justification::centred);
    juce::Path ink;
    glyphs.createPath (ink);
    return ink.getBounds().getBottom();
}

/** Lifts `button`, which the holder placed too low, by whole pixels as little as keeps its
    drawn frame inside the panel's outline, which the holder draws over the controls. Both
    strokes keep their pixel widths at every editor size while the layout scales, so no place
    in panel units is just enough at every size. The frame keeps `frameClearance` pixels of
    panel above the outline's stroke, less down to none where that would put it over the text
    of `above`, whose frame it covers the lower edge of. */
void liftInsideOutline (TxtButton& button, const TxtButton& above, const Shape& panel, float outlineThickness)
{
    const auto halfOutline = outlineThickness / 2.0f;
    const auto overhang = button.outlineStroke.getStrokeThickness() / 2.0f;
    const auto frame = framePointsOf (button);
    const auto outline = outlineWithin (panel.outline, button.getBounds().toFloat().withTop ((float) (button.getY() - button.getHeight())).expanded (outlineThickness + frameClearance + 1.0f));
    const auto bottomEdge = panel.outline.getBounds().getBottom();

    const auto topKeeping = [&] (float clearance) {
        // Under the outline's straight lower edge; its rounded corner, rising where it begins,
        // may come nearer the frame's corner.
        auto top = juce::jmin (button.getY(),
                               (int) std::floor (bottomEdge - halfOutline - clearance - button.box.getBottom() - overhang));
        for (int more = 0; more < button.getHeight(); ++more, --top)
            if (closestApproach (frame, { (float) button.getX(), (float) top }, outline) >= halfOutline + clearance)
                break;
        return top;
    };

    const auto withClearance = topKeeping (frameClearance);
    const auto touching = topKeeping (0.0f);
    const auto clearOfText = (int) std::ceil ((float) above.getY() + textBottomOf (above) - button.box.getY() + overhang);

    button.setTopLeftPosition (button.getX(), juce::jmax (withClearance, juce::jmin (clearOfText, touching)));
}
}

ControlUpdater::ControlUpdater (ContextAdapter contextToUse) : context (std::move (contextToUse)) {}

void ControlUpdater::update()
{
    if (optionSwitch == nullptr || context.matrix == nullptr)
        return;

    const auto latched = context.matrix->getTriggerBus().isLatched();
    if (latched != optionSwitch->state)
    {
        optionSwitch->state = latched;
        optionSwitch->repaint();
    }
}

//==============================================================================
void createControlPanel (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int, int)
{
    auto updater = std::make_unique<ControlUpdater> (ctx);

    CellCursor cursor (grid);
    const auto c0 = cursor.next();
    cursor.next();
    cursor.next();
    const auto c3 = cursor.next();

    holder.addControl (name,
                       std::make_unique<ControlKnob> (ctx, MASTER_GAIN.getParamID(), "Output", false, masterGainHelper,
                                                      false),
                       GridPoint { c0.x + 0.15f, -0.15f }, 1.1f, 1.2f);

    auto presets = std::make_unique<TxtButton> (ctx, "Presets", ButtonLocation::Middle);
    presets->toggleable = false;
    const auto* presetsPointer = presets.get();
    // The editor may go while the click is still being handled; the holder is looked up then.
    presets->onClick = [safeHolder = juce::Component::SafePointer<PanelHolder> (&holder), ctx] {
        if (safeHolder != nullptr)
            openPresetDialog (*safeHolder, ctx);
    };
    holder.addControl (name, std::move (presets), GridPoint { c3.x + 0.35f, -0.05f }, 1.3f, 1.2f);

    auto optionSwitch = std::make_unique<OptionSwitch> (ctx, "Midi", "Always");
    auto* switchPointer = optionSwitch.get();
    optionSwitch->onClick = [ctx, switchPointer] { toggleLatch (ctx, *switchPointer); };
    updater->optionSwitch = switchPointer;
    holder.addControl (name, std::move (optionSwitch), GridPoint { 1.71f, -0.1f }, 1.1f, 1.05f);

    auto options = std::make_unique<TxtButton> (ctx, "Options", ButtonLocation::Middle);
    options->toggleable = false;
    auto* optionsPointer = options.get();
    options->onClick = [ctx, optionsPointer] {
        const auto names = themeNames (ctx);
        const auto showSettings = standaloneAudioSettings();
        // The menu may outlive the editor (a host can close it while the menu is open); its result
        // then reaches a processor that may be gone, so it is dropped.
        juce::Component::SafePointer<juce::Component> alive (optionsPointer);
        createOptionsMenu (ctx, showSettings != nullptr)
            .showMenuAsync (juce::PopupMenu::Options(), [ctx, names, showSettings, alive] (int result) {
                if (alive != nullptr)
                    handleOptionsChoice (result, ctx, names, showSettings);
            });
    };
    // Lifted from its place just enough to keep its frame inside the panel's outline; its frame
    // then covers the lower edge of the Presets frame, drawn over it.
    holder.addControl (name, std::move (options), GridPoint { c3.x + 0.35f, 0.45f }, 1.3f, 1.2f,
                       [&holder, optionsPointer, presetsPointer] (const Shape& panel) {
                           liftInsideOutline (*optionsPointer, *presetsPointer, panel,
                                              holder.outlineStroke.getStrokeThickness());
                       });

    holder.updaters.push_back (std::move (updater));
}

PresetLoaderDialog* openPresetDialog (PanelHolder& holder, const ContextAdapter& ctx)
{
    if (ctx.partManager == nullptr)
        return nullptr;

    // The editor's own adapter carries no state callbacks; the registry's are the processor's.
    auto writeState = ctx.partManager->getState;
    auto restoreState = ctx.partManager->setState;
    if (writeState == nullptr || restoreState == nullptr)
        return nullptr;

    auto dialog = std::make_unique<PresetLoaderDialog> (ctx, std::move (writeState), std::move (restoreState));
    dialog->closeWith (holder);
    auto* result = dialog.get();

    auto window = std::make_unique<PresetManagerWindow>();
    window->setContentOwned (dialog.release(), true);
    window->setResizable (false, false);
    window->showWithin (holder);
    // Deleted by the modal manager once it closes.
    window.release()->enterModalState (true, nullptr, true);
    return result;
}

PresetManagerWindow::PresetManagerWindow()
    : juce::DialogWindow ("Preset Manager", juce::Colours::lightgrey, true, false)
{
}

PresetManagerWindow::~PresetManagerWindow()
{
    stopTimer();
}

void PresetManagerWindow::timerCallback()
{
    auto* ownPeer = getPeer();
    auto* ownerPeer = owner != nullptr ? owner->getPeer() : nullptr;
    if (ownPeer == nullptr || ownerPeer == nullptr || ownPeer == ownerPeer || ! isShowing())
        return;

    if (ownerPeer->isFocused() && ! ownPeer->isFocused())
        toFront (true);
}

void PresetManagerWindow::closeButtonPressed()
{
    setVisible (false);
}

void PresetManagerWindow::showWithin (juce::Component& holder)
{
    // Inside the window the editor is shown in, centred on the editor and kept within that window:
    // it is part of that window then, above the editor, and minimised and restored with it. A
    // window of its own could hide behind the editor's, or stay on screen alone.
    if (const auto inside = findOwnerWindow (holder))
    {
        setUsingNativeTitleBar (false);
        addToDesktop (getDesktopWindowStyleFlags(), inside->handle);
        auto bounds = getBounds().withCentre (inside->componentArea.getCentre());
        bounds = bounds.constrainedWithin (inside->area);
        setTopLeftPosition (bounds.getPosition());
        owner = &holder;
        startTimer (200);
        return;
    }

    // Nowhere to go inside (no window system that tells): a window of its own.
    setUsingNativeTitleBar (true);
    centreAroundComponent (&holder, getWidth(), getHeight());
    addToDesktop (getDesktopWindowStyleFlags());
}

void toggleLatch (const ContextAdapter& ctx, OptionSwitch& optionSwitch)
{
    if (ctx.matrix == nullptr)
        return;

    auto& bus = ctx.matrix->getTriggerBus();
    const auto latched = ! bus.isLatched();
    optionSwitch.state = latched;
    bus.setLatch (latched);
    optionSwitch.repaint();
}

//==============================================================================
juce::StringArray themeNames (const ContextAdapter& ctx)
{
    juce::StringArray names;
    if (ctx.partManager != nullptr)
        for (const auto& entry : PartInterface::of (*ctx.partManager).themes)
            names.add (entry.first);
    return names;
}

juce::PopupMenu createOptionsMenu (const ContextAdapter& ctx, bool withAudioSettings)
{
    juce::PopupMenu menu;
    menu.addItem (initItem, juce::translate ("init"));
    if (withAudioSettings)
        menu.addItem (audioSettingsItem, juce::translate ("Audio/MIDI Settings..."));
    menu.addSeparator();

    const auto names = themeNames (ctx);
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstThemeItem + i, names[i]);
    return menu;
}

void handleOptionsChoice (int result, const ContextAdapter& ctx, const juce::StringArray& names,
                          const std::function<void()>& showAudioSettings)
{
    if (result == audioSettingsItem)
    {
        if (showAudioSettings)
            showAudioSettings();
    }
    else if (result == initItem)
    {
        if (ctx.partManager != nullptr && ctx.partManager->setState)
        {
            const auto init = PresetLibrary::getInitPreset();
            ctx.partManager->setState (init.getData(), (int) init.getSize());
        }
    }
    else if (result >= firstThemeItem && result - firstThemeItem < names.size())
    {
        chooseTheme (ctx, names[result - firstThemeItem]);
    }
}

void chooseTheme (const ContextAdapter& ctx, const juce::String& name)
{
    if (ctx.partManager == nullptr)
        return;

    auto& looks = PartInterface::of (*ctx.partManager);
    const auto found = looks.themes.find (name);
    if (found == looks.themes.end() || found->second == nullptr)
        return;

    looks.currentTheme = name;
    if (auto* userSettings = looks.settings.getUserSettings())
        userSettings->setValue (themeSettingKey, name);

    // Told even when the theme stays the same: choosing it again lays the editor out anew.
    looks.repaintListeners.call ([] (RepaintListener& listener) { listener.shouldRepaint(); });
}

std::function<void()> standaloneAudioSettings()
{
    if (juce::StandalonePluginHolder::getInstance() == nullptr)
        return {};

    return [] {
        if (auto* standalone = juce::StandalonePluginHolder::getInstance())
            standalone->showAudioSettingsDialog();
    };
}

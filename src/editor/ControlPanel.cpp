#include "editor/ControlPanel.h"

#include "controls/Buttons.h"
#include "controls/ControlKnob.h"
#include "controls/PartInterface.h"
#include "editor/ValueTexts.h"
#include "modulation/ModMatrix.h"
#include "parameters/params.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetLoaderDialog.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    // Stored in users' settings files; must never change.
    const juce::String themeSettingKey { "theme" };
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
void ControlPanelMaker::createControls (PanelHolder& holder, juce::String name, int, ContextAdapter ctx,
                                        GridLayout grid, int, int)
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
    // As high as keeps its frame inside the panel's outline (and clear of the outline's stroke) down
    // to the smallest editor, where the strokes' fixed widths weigh most; its box then starts
    // inside the lower edge of the Presets box, on top of it.
    holder.addControl (name, std::move (options), GridPoint { c3.x + 0.35f, 0.21f }, 1.3f, 1.2f);

    holder.updaters.push_back (std::move (updater));
}

void createControlPanel (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int column, int row)
{
    ControlPanelMaker::createControls (holder, std::move (name), 0, std::move (ctx), std::move (grid), column, row);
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

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (dialog.release());
    options.dialogTitle = "Preset Manager";
    options.dialogBackgroundColour = juce::Colours::lightgrey;
    options.componentToCentreAround = &holder;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
    return result;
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

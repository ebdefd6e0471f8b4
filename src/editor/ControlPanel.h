#pragma once

#include "controls/Switches.h"
#include "editor/PanelHolder.h"
#include "engine/ContextAdapter.h"
#include "engine/GridLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetLoaderDialog;

/** Keeps the "Midi"/"Always" switch in step with the matrix's latch, whoever changed it (the
    switch, or the processor's reset). */
class ControlUpdater : public UpdateAdapter
{
public:
    explicit ControlUpdater (ContextAdapter context);

    void update() override;

    ContextAdapter context;
    OptionSwitch* optionSwitch = nullptr; // owned by the panel holder
};

/** The panel's entry in the table of module makers: builds "Output", "Presets", the "Midi"/"Always"
    switch and "Options". */
void createControlPanel (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int column,
                         int row);

/** Opens the preset browser in its modal window, centred on the holder inside the window the
    holder is shown in (PresetManagerWindow::showWithin), and closes it with the holder. Nothing
    (null) when the registry lacks either state callback. */
PresetLoaderDialog* openPresetDialog (PanelHolder& holder, const ContextAdapter& ctx);

/** The "Preset Manager" window: a dialog window that Escape and its close button close. */
class PresetManagerWindow : public juce::DialogWindow,
                            private juce::Timer
{
public:
    PresetManagerWindow();
    ~PresetManagerWindow() override;

    void closeButtonPressed() override;

    /** Puts the window on the desktop, still hidden: inside the top-level window that `holder` is
        shown in when the window system tells which that is (findOwnerWindow), else as a window of
        its own; centred on the holder either way. */
    void showWithin (juce::Component& holder);

private:
    /** Takes the keys back when the window it lies in has them: the window manager hands them to
        that window when it is restored or clicked, where the blocked editor can do nothing with
        them. */
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> owner;
};

/** Flips the matrix's latch and shows the new value on the switch. */
void toggleLatch (const ContextAdapter& ctx, OptionSwitch& optionSwitch);

//==============================================================================
/** Item ids of the Options menu; themes follow from firstThemeItem in the map's order. */
enum OptionsItem
{
    initItem = 1,
    audioSettingsItem = 2,
    firstThemeItem = 3
};

/** The registry's theme names, in the map's order: the order of the menu's theme items. */
juce::StringArray themeNames (const ContextAdapter& ctx);

/** The Options menu: "init", "Audio/MIDI Settings..." when withAudioSettings, a separator, then one
    item per theme. */
juce::PopupMenu createOptionsMenu (const ContextAdapter& ctx, bool withAudioSettings);

/** Carries out the menu's result: `names` is the theme list the menu was built with, and
    showAudioSettings (empty outside the standalone application) opens the device settings.
    0 (dismissed) and unknown ids do nothing. */
void handleOptionsChoice (int result, const ContextAdapter& ctx, const juce::StringArray& names,
                          const std::function<void()>& showAudioSettings);

/** Makes a registered theme current, stores it under "theme" in the user settings and tells every
    repaint listener; a name that is not registered changes nothing. */
void chooseTheme (const ContextAdapter& ctx, const juce::String& name);

/** What "Audio/MIDI Settings..." runs: the standalone application's device settings, or empty
    when this is not the standalone application. */
std::function<void()> standaloneAudioSettings();

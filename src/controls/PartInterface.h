#pragma once

#include "controls/Theme.h"
#include "engine/PartManager.h"
#include "modulation/ListenerList.h"
#include "files/SettingsWriter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <vector>

/** Told when the theme changes. Owns nothing; the registry never deletes a listener. */
class RepaintListener
{
public:
    virtual ~RepaintListener() = default;
    virtual void shouldRepaint() = 0;
};

/** Told once when the interface half goes with its processor, while the registry and the matrix
    still exist: something that outlives the editor (a dialog window) and holds pointers into the
    processor lets go of them here. Owns nothing. */
class ClosingListener
{
public:
    virtual ~ClosingListener() = default;
    virtual void interfaceClosing() = 0;
};

/** The interface half of the module registry: the themes with the name of the one in use, the
    user settings file (key "theme") and the theme-change listeners.

    The audio side keeps it alive without knowing it: PartManager holds it as a
    PartInterfaceBase. The plug-in target attaches one when it creates the processor; of()
    attaches one on first use where none is attached (a processor built by a test). Message
    thread only.
*/
class PartInterface : public PartInterfaceBase
{
public:
    /** Sets up the user settings file, stores the one theme under "Main Theme" and reads the
        current theme name from the setting "theme". */
    PartInterface();
    ~PartInterface() override;

    /** The half attached to the registry, attaching a new one when none is. */
    static PartInterface& of (PartManager& registry);

    /** Registers a theme-change listener and returns its id. */
    int addRepaintListener (RepaintListener* listener);
    /** Unregisters the listener of that id; an unknown id changes nothing. */
    void removeRepaintListener (int id);

    /** Registers a listener told when this half is destroyed and returns its id. */
    int addClosingListener (ClosingListener* listener);
    /** Unregisters the listener of that id; an unknown id changes nothing. */
    void removeClosingListener (int id);

    /** The theme stored under currentTheme, or "Main Theme" when no theme has that name. Never
        adds an entry. */
    Theme& getTheme() const;

    std::map<juce::String, std::unique_ptr<Theme>> themes;
    juce::String currentTheme;
    juce::ApplicationProperties settings;
    /** Saves settings' user settings whole or not at all, in place of JUCE; a failure goes to
        JUCE's log, which a host keeps. */
    std::unique_ptr<SettingsWriter> settingsWriter;
    ListenerList<RepaintListener> repaintListeners;
    ListenerList<ClosingListener> closingListeners;
};

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "editor/GridLayout.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class ModMatrix;
class PartManager;
class Theme;
class baseMaker;

/** What makers, controls and the preset dialog are handed: the matrix, the registry and the two
    state callbacks (empty in the editor's own copy).
*/
struct ContextAdapter
{
    ModMatrix* matrix = nullptr;
    PartManager* partManager = nullptr;
    std::function<void (juce::MemoryBlock&)> getState;
    std::function<void (const void*, int)> setState;
};

/** Told when the theme changes. Owns nothing; the registry never deletes a listener. */
class RepaintListener
{
public:
    virtual void shouldRepaint() = 0;
};

/** One module of the registry: its maker, its block on the editor's grid and its part index. */
struct Part
{
    Part();
    Part (std::unique_ptr<baseMaker> maker, bool hasSource, GridLayout grid, int column, int row, int index,
          juce::String name);
    Part (Part&&) noexcept;
    Part& operator= (Part&&) noexcept;
    ~Part();

    std::unique_ptr<baseMaker> maker;
    bool initialised = false;
    bool hasSource = false;
    GridLayout grid;
    int column = 0;
    int row = 0;
    int index = -1;
    juce::String name;
};

/** The module registry: one per processor.

    Knows the twenty modules by name with their makers, grid blocks and part indices, creates each
    module's modulation source at registration, and keeps the state callbacks, the themes with the
    name of the one in use, the user settings and the theme-change listeners. Message thread only:
    the audio thread never touches it. Nothing is registered or removed after construction.
*/
class PartManager
{
public:
    /** Sets up the user settings file, stores the one theme under "Main Theme" and reads the
        current theme name from the setting "theme".
    */
    explicit PartManager (ModMatrix* matrix);
    ~PartManager();

    /** Registers a module and lets its maker create the module's source in the matrix. */
    void addPart (juce::String name, std::unique_ptr<baseMaker> maker, GridLayout grid, bool hasSource,
                  int column, int row);

    /** Makes one of the fixed back routes. */
    void addBackRouting (juce::String source, juce::String target);

    /** Registers a theme-change listener and returns its id. */
    int addRepaintListener (RepaintListener* listener);
    /** Unregisters the listener of that id; an unknown id changes nothing. */
    void removeRepaintListener (int id);

    /** The theme stored under currentTheme, or "Main Theme" when no theme has that name. */
    Theme& getTheme() const;

    struct RepaintListenerHolder
    {
        RepaintListener* listener = nullptr;
        int id = 0;
    };

    ModMatrix* matrix = nullptr;
    std::map<juce::String, Part> parts;
    std::vector<juce::String> order;
    std::function<void (juce::MemoryBlock&)> getState;
    std::function<void (const void*, int)> setState;
    std::unordered_map<juce::String, int> indexByName;
    std::map<juce::String, std::unique_ptr<Theme>> themes;
    juce::String currentTheme;
    juce::ApplicationProperties settings;
    int nextIndex = 0;
    int nextListenerId = 0;
    std::vector<RepaintListenerHolder> repaintListeners;
};

/** Registers the twenty modules of the system, in their fixed order. */
void configureParts (PartManager& manager);

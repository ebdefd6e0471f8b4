#pragma once

#include <juce_core/juce_core.h>

#include "engine/ContextAdapter.h"
#include "engine/GridLayout.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class ModMatrix;
class baseMaker;

/** What the interface keeps beside the registry (themes, the user settings, the theme-change
    listeners), seen from the audio side only as an object it keeps alive. The interface library
    derives its half from this base (PartInterface in controls/PartInterface.h) and attaches it to
    the registry; the plug-in target attaches one when it creates the processor, and the interface
    side attaches one on first use where none is attached yet. The audio side never looks inside.
*/
class PartInterfaceBase
{
public:
    virtual ~PartInterfaceBase() = default;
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
    module's modulation source at registration, and keeps the state callbacks. The interface half
    (themes, settings, theme-change listeners, the modules' controls) lives in the interface
    library and is attached here as a PartInterfaceBase. Message thread only: the audio thread
    never touches it. Nothing is registered or removed after construction.
*/
class PartManager
{
public:
    explicit PartManager (ModMatrix* matrix);
    ~PartManager();

    /** Registers a module and lets its maker create the module's source in the matrix. */
    void addPart (juce::String name, std::unique_ptr<baseMaker> maker, GridLayout grid, bool hasSource,
                  int column, int row);

    /** Makes one of the fixed back routes. */
    void addBackRouting (juce::String source, juce::String target);

    /** Keeps the interface half for the registry's lifetime, replacing one attached before. */
    void attachInterface (std::unique_ptr<PartInterfaceBase> half);

    /** The attached interface half; none until the interface side attaches one. */
    PartInterfaceBase* getInterface() const noexcept { return interfaceHalf.get(); }

    ModMatrix* matrix = nullptr;
    std::map<juce::String, Part> parts;
    std::vector<juce::String> order;
    std::function<void (juce::MemoryBlock&)> getState;
    std::function<void (const void*, int)> setState;
    std::unordered_map<juce::String, int> indexByName;
    int nextIndex = 0;

private:
    // Declared last, so it goes first: the interface half may still read the registry while it
    // is destroyed.
    std::unique_ptr<PartInterfaceBase> interfaceHalf;
};

/** Registers the twenty modules of the system, in their fixed order. */
void configureParts (PartManager& manager);

#pragma once

#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"

#include <cstddef>
#include <memory>
#include <type_traits>

class PanelHolder;

/** A module's factory: creates its modulation source when the module is registered, and its
    controls each time an editor is built. Makers hold nothing.
*/
class baseMaker
{
public:
    virtual ~baseMaker() = default;

    /** Creates the module's source in the matrix; nothing for a module without one. */
    virtual void createModulator (juce::String name, ContextAdapter ctx, int index) = 0;

    /** Adds the module's controls and updater to the panel holder. */
    virtual void createControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid,
                                 int, int) = 0;
};

/** The one maker implementation: forwards to Derived's static createControls with the instance
    number N, and creates a Modulator (std::nullptr_t for none) named after the module.
*/
template <typename Derived, int N, typename Modulator>
class Maker : public baseMaker
{
public:
    void createModulator (juce::String name, ContextAdapter ctx, int index) override
    {
        if constexpr (! std::is_same_v<Modulator, std::nullptr_t>)
        {
            auto* matrix = ctx.matrix;
            auto source = std::make_unique<Modulator> (name, N, matrix, index);

            // Registered after the host prepared the processor: the source would otherwise run
            // unprepared until the next prepareToPlay.
            if (matrix->blockSize > 0)
                source->prepareToPlay (matrix->sampleRate, matrix->blockSize);

            // A name already held keeps its source: routes and getters point at that one.
            matrix->addSource (std::move (source));
        }
        else
        {
            juce::ignoreUnused (name, ctx, index);
        }
    }

    void createControls (PanelHolder& holder, juce::String name, ContextAdapter ctx, GridLayout grid, int a,
                         int b) override
    {
        Derived::createControls (holder, name, N, ctx, grid, a, b);
    }
};

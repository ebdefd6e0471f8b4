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

/*  The makers of the twenty modules. Each places its module's controls on the panel holder;
    `number` is the module's instance number (0 for the slot panel and the control panel), which
    the numbered modules append to their parameter IDs.
*/
struct OscMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct AmpEnvMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct FilterMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct ClockMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct QuilletMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct QuantMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct RandomMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct LFOMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct AccentMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct SequencerMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct EnvelopeMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct ModControlsMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct DistortionMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct PhaserMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct DelayMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct VerbMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

struct ControlPanelMaker
{
    static void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid,
                                int, int);
};

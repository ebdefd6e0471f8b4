#pragma once

#include "engine/PartManager.h"
#include "modulation/ModMatrix.h"

#include <cstddef>
#include <memory>
#include <type_traits>

/** A module's factory, audio half: creates its modulation source when the module is registered.
    Makers hold nothing. The controls of a module are built on the interface side
    (createControls in editor/ModuleControls.h), looked up by the module's name.
*/
class baseMaker
{
public:
    virtual ~baseMaker() = default;

    /** Creates the module's source in the matrix; nothing for a module without one. */
    virtual void createModulator (juce::String name, ContextAdapter ctx, int index) = 0;
};

/** The one maker implementation: creates a Modulator (std::nullptr_t for none) named after the
    module, with the instance number N.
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
            // A name already held keeps its source: routes and readers point at that one.
            matrix->addSource (std::make_unique<Modulator> (name, N, matrix, index));
        }
        else
        {
            juce::ignoreUnused (name, ctx, index);
        }
    }
};

/*  The makers of the twenty modules, told apart by type: Maker<OscMaker, 1, std::nullptr_t> and so
    on, with the instance number (0 for the slot panel and the control panel) that the numbered
    modules append to their parameter IDs. Their controls are the editor's (editor/ModuleControls.h).
*/
// clang-format off
struct OscMaker {};
struct AmpEnvMaker {};
struct FilterMaker {};
struct ClockMaker {};
struct QuilletMaker {};
struct QuantMaker {};
struct RandomMaker {};
struct LFOMaker {};
struct AccentMaker {};
struct SequencerMaker {};
struct EnvelopeMaker {};
struct ModControlsMaker {};
struct DistortionMaker {};
struct PhaserMaker {};
struct DelayMaker {};
struct VerbMaker {};
struct ControlPanelMaker {};
// clang-format on

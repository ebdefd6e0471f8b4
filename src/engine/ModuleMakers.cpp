/*
 * Registers the synth's modules with the PartManager, pairing each module's name with a newly made
 * Maker and a solid rectangle of grid cells. The two numbers that end each call are the column and
 * row of the block's top left cell, counted from 0. Makers with no modulation class to name take
 * std::nullptr_t instead. Call order matters: a call inserted or moved shifts the index of the
 * parts after it.
 */
#include "engine/ModuleMakers.h"

#include "modulation/Accent.h"
#include "modulation/AmpEnvelope.h"
#include "modulation/ClockTrigger.h"
#include "modulation/ModEnvelope.h"
#include "modulation/LFO.h"
#include "modulation/Quantiser.h"
#include "modulation/QuilletM.h"
#include "modulation/RandomSource.h"
#include "modulation/Sequence.h"
#include "parameters/ModuleNames.h"

namespace
{
// Takes rows before columns, the reverse of the position in addPart: block (3, 4) is 3 high and 4
// wide, and its firstRowCells comes out as 4.
GridLayout block (size_t rows, size_t columns)
{
    // The parentheses matter: braces around columns and 1 would be read as a list of two cells.
    return GridLayout (std::vector<std::vector<int>> (rows, std::vector<int> (columns, 1)));
}
} // namespace

// The blocks tile the 26 by 8 grid exactly; the part index (registration order) is each module's
// display cell.
void configureParts (PartManager& manager)
{
    manager.addPart (MODULE_OSCILLATORS, std::make_unique<Maker<OscMaker, 1, std::nullptr_t>>(), block (1, 10), false, 0, 0);
    manager.addPart (MODULE_AMP_ENVELOPE, std::make_unique<Maker<AmpEnvMaker, 1, AmpEnvelope>>(), block (1, 6), false, 10, 0);
    manager.addPart (MODULE_FILTER, std::make_unique<Maker<FilterMaker, 1, std::nullptr_t>>(), block (1, 6), false, 16, 0);
    manager.addPart (MODULE_CLOCK, std::make_unique<Maker<ClockMaker, 1, ClockTrigger>>(), block (1, 8), false, 0, 1);
    manager.addPart (MODULE_QUILLET, std::make_unique<Maker<QuilletMaker, 1, QuilletM>>(), block (1, 8), true, 8, 1);
    manager.addPart (MODULE_QUANT, std::make_unique<Maker<QuantMaker, 1, Quantiser>>(), block (3, 6), false, 16, 1);
    manager.addPart (MODULE_RANDOM_1, std::make_unique<Maker<RandomMaker, 1, RandomSource>>(), block (3, 4), true, 0, 2);
    // Same maker class as the part before; the template number alone makes it a separate type.
    manager.addPart (MODULE_RANDOM_2, std::make_unique<Maker<RandomMaker, 2, RandomSource>>(), block (3, 4), true, 4, 2);
    manager.addPart (MODULE_LFO_1, std::make_unique<Maker<LFOMaker, 1, LFO>>(), block (3, 4), true, 8, 2);
    manager.addPart (MODULE_LFO_2, std::make_unique<Maker<LFOMaker, 2, LFO>>(), block (3, 4), true, 12, 2);
    // Row 4 is free here because the block above, at row 1, is 3 high.
    manager.addPart (MODULE_ACCENT, std::make_unique<Maker<AccentMaker, 1, Accent>>(), block (1, 6), false, 16, 4);
    manager.addPart (MODULE_SEQUENCER, std::make_unique<Maker<SequencerMaker, 1, Sequence>>(), block (2, 10), true, 0, 5);
    manager.addPart (MODULE_ENVELOPE_1, std::make_unique<Maker<EnvelopeMaker, 1, ModEnvelope>>(), block (1, 12), true, 10, 5);
    manager.addPart (MODULE_ENVELOPE_2, std::make_unique<Maker<EnvelopeMaker, 2, ModEnvelope>>(), block (1, 12), true, 10, 6);
    // Fills columns 22 to 25 of rows 0 to 6, so blocks in those rows must end by column 21.
    manager.addPart (MODULE_MOD_CONTROLS, std::make_unique<Maker<ModControlsMaker, 0, std::nullptr_t>>(), block (7, 4), false, 22, 0);
    // Row 7 runs the full width: 2 + 6 + 10 + 3 + 5 = 26, so widening one block means narrowing
    // another.
    manager.addPart (MODULE_DISTORTION, std::make_unique<Maker<DistortionMaker, 1, std::nullptr_t>>(), block (1, 2), false, 0, 7);
    manager.addPart (MODULE_PHASER, std::make_unique<Maker<PhaserMaker, 1, std::nullptr_t>>(), block (1, 6), false, 2, 7);
    manager.addPart (MODULE_DELAY, std::make_unique<Maker<DelayMaker, 1, std::nullptr_t>>(), block (1, 10), false, 8, 7);
    manager.addPart (MODULE_REVERB, std::make_unique<Maker<VerbMaker, 1, std::nullptr_t>>(), block (1, 3), false, 18, 7);
    manager.addPart (MODULE_CONTROL, std::make_unique<Maker<ControlPanelMaker, 0, std::nullptr_t>>(), block (1, 5), false, 21, 7);
}

/*
 * Fills the module registry. addPart stores a module under its name, then its maker puts the
 * modulation source, if it has one, into the matrix. The same index goes to the part, the maker
 * and the name lookup.
 */
#include "engine/PartManager.h"

#include "engine/ModuleMakers.h"
#include "modulation/ModMatrix.h"

//==============================================================================
Part::Part() = default;

Part::Part (std::unique_ptr<baseMaker> partMaker, bool partHasSource, GridLayout partGrid, int partColumn,
            int partRow, int partIndex, juce::String partName)
    : maker (std::move (partMaker)),
      hasSource (partHasSource),
      grid (std::move (partGrid)),
      column (partColumn),
      row (partRow),
      index (partIndex),
      name (std::move (partName))
{
}

// Defaulted here because deleting the maker needs the complete baseMaker, which the header only
// declares.
Part::Part (Part&&) noexcept = default;
Part& Part::operator= (Part&&) noexcept = default;
Part::~Part() = default;

//==============================================================================
PartManager::PartManager (ModMatrix* matrixToUse) : matrix (matrixToUse) {}

PartManager::~PartManager() = default;

void PartManager::addPart (juce::String name, std::unique_ptr<baseMaker> maker, GridLayout grid, bool hasSource,
                           int column, int row)
{
    ContextAdapter adapter { matrix, this, getState, setState };

    // Counts up from 0, so the order of the addPart calls fixes each module's index.
    const int index = nextIndex++;

    auto& part = parts[name];
    part = Part (std::move (maker), hasSource, std::move (grid), column, row, index, name);

    if (! part.initialised)
    {
        // The maker's Modulator type decides whether a source is made; hasSource is not consulted.
        part.maker->createModulator (name, adapter, index);
        indexByName[name] = index;
        order.push_back (name);
        part.initialised = true;
    }
}

void PartManager::addBackRouting (juce::String source, juce::String target)
{
    matrix->routeBackModulation (source, target);
}

void PartManager::attachInterface (std::unique_ptr<PartInterfaceBase> half)
{
    interfaceHalf = std::move (half);
}

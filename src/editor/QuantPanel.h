#pragma once

#include "editor/PanelHolder.h"

#include <cstdint>
#include <functional>

class NoteTarget;
class QuantKey;
class Quantiser;
class ScaleLabel;

/*  The quantiser's panel: the note selector, the window and scale knobs, the key board that
    shows the note being played and edits the user scales, the scale's name and the button that
    switches between the named scales and the twelve user scales.
*/

namespace QuantPanel
{
/** Builds the panel; the quantiser is the source the matrix holds under `name`. */
void createControls (PanelHolder& holder, juce::String name, int number, ContextAdapter ctx, GridLayout grid, int,
                     int);

/** What a click on key `step` (semitones above the root, 0 to 11) does: in user mode, toggles
    that step of the user scale in use, never leaving the scale empty. Until the engine has run
    a block after the handler was made, and whenever it has been released since, the mode and the
    scale are the parameters' choice. A null
    quantiser does nothing. Runs on the message thread while the audio thread quantises. */
std::function<void (int)> makeKeyHandler (Quantiser* quantiser);
} // namespace QuantPanel

/** Shows the matrix's note source in the selector, and the quantiser's note, scale mask, mode
    and scale name on the key board and the label, on every pass. Message thread only. */
class QuantUpdater : public UpdateAdapter
{
public:
    QuantUpdater (PanelHolder* holder, int partIndex, ContextAdapter ctx);

    void update() override;

    NoteTarget* noteSelector = nullptr;
    QuantKey* keyBoard = nullptr;
    ScaleLabel* scaleLabel = nullptr;
    PanelHolder* holder = nullptr;
    int partIndex = -1;
    ContextAdapter ctx;
    /** The module's source, and its count of published blocks when the panel was built. */
    Quantiser* quantiser = nullptr;
    std::uint32_t publishedAtOpen = 0;
};

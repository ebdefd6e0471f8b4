#pragma once

#include "editor/PanelHolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

/*  The voice and effect panels are each a single row of same-sized controls under the module's
    top edge; they differ only in which parameter sits where. Each panel is therefore a table of
    entries, placed in table order (which is also the order of the holder's children).
*/

struct PanelRowEntry
{
    enum class Kind
    {
        knob,
        toggle
    };

    Kind kind;
    const juce::ParameterID* parameter;
    const char* caption;
    /** Knobs only: the caption splits at its last blank onto two lines. */
    bool twoLines;
    /** Knobs only: the caption shown while turned; none keeps the caption. */
    juce::String (*valueToText) (float);
    /** Knobs only: the value caption shows only while the module's sync switch is on. */
    bool linkedSwitch;
    /** Left edge in panel units. */
    float x;
};

void addPanelRowEntries (PanelHolder& holder, const juce::String& name, const ContextAdapter& ctx,
                         const PanelRowEntry* entries, size_t count);

/** Adds one control per entry to the holder under the module `name`, in table order, each
    1.1 × 1.2 panel units at (entry.x, −0.15). */
template <size_t N>
void addPanelRow (PanelHolder& holder, const juce::String& name, const ContextAdapter& ctx,
                  const PanelRowEntry (&entries)[N])
{
    addPanelRowEntries (holder, name, ctx, entries, N);
}

#pragma once

#include <cstdint>

/** What the clock tells its readers about one sample of the block.

    The matrix keeps one per sample of the prepared block size; the clock writes the event of the
    sample at which a step fires, and the amplitude envelope, the accent and the voice read the
    event of their own sample in the same sample. While the gate is closed every reader takes the
    matrix's empty event instead, so a closed gate hides the clock's triggers.
*/
struct TriggerEvent
{
    /** 1 when the clock fires at this sample, 0 otherwise; readers treat any level above 0 as a trigger. */
    float level = 0.0f;
    /** 0 in every event the clock writes, 1 in the matrix's empty event; nothing depends on it. */
    std::uint8_t flag = 0;
    /** Gate length of the note, in samples. */
    int gateSamples = 0;
    /** The clock's length value (0..1) when the trigger fired. */
    float length = 0.0f;
    /** Phase increment of the step that starts here (1 / step length in samples). */
    float increment = 0.0f;
    /** Number of the step that starts here. */
    int step = 0;
};

#pragma once

#include <juce_core/juce_core.h>

/** Where the current block lies on the beat grid and how long a beat is.

    The processor fills it once per block and hands it by reference to every source's
    prepareBlock. Positions are whole samples; the block road owns every field except `swing`,
    which the clock source writes for the swung sources that follow it.
*/
struct TempoClock
{
    juce::int64 position = 0;
    juce::int64 previousPosition = 0;
    float bpm = 120.0f;
    float beatsPerBar = 4.0f;
    float sampleRate = 44100.0f;
    float beatsPerSample = 1.0f / 22050.0f;
    float samplesPerBeat = 22050.0f;
    float swing = 0.0f;
    float clockRate = 1.0f;
    juce::int64 hostTime = 0;
    juce::int64 internalCounter = 0;
    juce::int64 lastHostTime = 0;
    juce::int64 heldPosition = 0;
};

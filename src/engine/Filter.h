#pragma once

#include <juce_dsp/juce_dsp.h>

/** The voice's ladder low-pass, run one sample at a time on channel 0.

    JUCE's ladder only processes whole blocks; the voice needs one sample per call because its
    cutoff and resonance can change every sample. Each step advances the ladder's own 0.05 s
    cutoff and resonance smoothers first, exactly as a block of one sample would.
*/
class Filter : public juce::dsp::LadderFilter<float>
{
public:
    /** Returns the filtered sample for one input on channel 0. */
    float processSample (float input) noexcept
    {
        updateSmoothers();
        return juce::dsp::LadderFilter<float>::processSample (input, 0);
    }
};

#include "engine/Verb.h"

#include "engine/params.h"
#include "modulation/ModMatrix.h"

namespace
{
// Comb and all-pass lengths of the left channel at 44100 Hz.
constexpr std::array<int, Verb::numCombs> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, Verb::numAllPasses> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// Adding and taking away 0.1 rounds values far below the float spacing near 0.1 to exactly 0, so
// a dying tail never reaches the denormal range. It needs strict IEEE evaluation to survive.
inline float flush (float v) noexcept
{
    return (v + 0.1f) - 0.1f;
}

int scaledLength (int length, int rate)
{
    return (int) ((juce::int64) length * rate / 44100);
}

template <typename Filter>
void resize (Filter& filter, int newSize)
{
    if (filter.size != newSize)
    {
        filter.size = newSize;
        filter.index = 0;
    }

    filter.buffer.assign ((size_t) std::max (newSize, 1), 0.0f);
}
} // namespace

Verb::Verb (ModMatrix& m) : matrix (&m) {}

void Verb::prepare (const juce::dsp::ProcessSpec& spec)
{
    spaceGetter.bind (*matrix, REVERB_SPACE);
    mixGetter.bind (*matrix, REVERB_MIX);

    setSampleRate (spec.sampleRate);
    reset();
    setParameters (spaceGetter(), mixGetter());
    reset();
}

void Verb::setSampleRate (double sampleRate)
{
    const auto r = (int) sampleRate;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto spread = ch == 0 ? 0 : stereoSpread;

        for (int i = 0; i < numCombs; ++i)
        {
            auto& comb = combs[(size_t) ch][(size_t) i];
            resize (comb, scaledLength (combTunings[(size_t) i] + spread, r));
            comb.held = 0.0f;
        }

        for (int i = 0; i < numAllPasses; ++i)
            resize (allPasses[(size_t) ch][(size_t) i], scaledLength (allPassTunings[(size_t) i] + spread, r));
    }

    const auto steps = juce::roundToInt (0.01 * sampleRate);

    for (auto* ramp : { &dampingRamp, &feedbackRamp, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (steps);
}

void Verb::reset()
{
    for (auto& channel : combs)
    {
        for (auto& comb : channel)
        {
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.held = 0.0f;
        }
    }

    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
}

void Verb::setParameters (float space, float mix) noexcept
{
    lastSpace = space;
    lastMix = mix;

    roomSize = 0.8f * space;
    damping = 1.0f - 0.8f * space;
    width = space * space;
    wetLevel = mix;
    dryLevel = 1.0f - mix;

    dryGain.setTargetValue (2.0f * dryLevel);
    const auto wet = 3.0f * wetLevel;
    wetGain1.setTargetValue (0.5f * wet * (1.0f + width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - width));
    gain = 0.015f;
    dampingRamp.setTargetValue (0.4f * damping);
    feedbackRamp.setTargetValue (0.28f * roomSize + 0.7f);
}

void Verb::processSample (float& left, float& right) noexcept
{
    // The same two values map to the same targets, which the ramps ignore; skipping the mapping
    // then changes nothing.
    const auto space = spaceGetter();
    const auto mix = mixGetter();

    if (space != lastSpace || mix != lastMix)
        setParameters (space, mix);

    const auto in = (left + right) * gain;
    const auto dmp = dampingRamp.getNextValue();
    const auto fbk = feedbackRamp.getNextValue();
    float out[2];

    for (int ch = 0; ch < 2; ++ch)
    {
        float sum = 0.0f;

        for (auto& comb : combs[(size_t) ch])
        {
            auto& slot = comb.buffer[(size_t) comb.index];
            const auto o = slot;
            comb.held = flush (o * (1.0f - dmp) + comb.held * dmp);
            slot = flush (in + comb.held * fbk);

            if (++comb.index >= comb.size)
                comb.index = 0;

            sum += o;
        }

        auto x = sum;

        for (auto& allPass : allPasses[(size_t) ch])
        {
            auto& slot = allPass.buffer[(size_t) allPass.index];
            const auto b = slot;
            slot = flush (x + 0.5f * b);

            if (++allPass.index >= allPass.size)
                allPass.index = 0;

            x = b - x;
        }

        out[ch] = x;
    }

    const auto dry = dryGain.getNextValue();
    const auto w1 = wetGain1.getNextValue();
    const auto w2 = wetGain2.getNextValue();
    const auto l = left;
    const auto r = right;
    left = l * dry + out[0] * w1 + out[1] * w2;
    right = r * dry + out[1] * w1 + out[0] * w2;
}

#include "engine/Verb.h"

#include "engine/FloatPair.h"
#include "engine/params.h"
#include "modulation/ModMatrix.h"

#include <limits>

namespace
{
// Comb and all-pass lengths of the left channel at 44100 Hz.
constexpr std::array<int, Verb::numCombs> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, Verb::numAllPasses> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// Adding and taking away 0.1 rounds values far below the float spacing near 0.1 to exactly 0, so
// a dying tail never reaches the denormal range. It needs strict IEEE evaluation to survive.
inline FloatPair flush (FloatPair v) noexcept
{
    const FloatPair tenth (0.1f);
    return (v + tenth) - tenth;
}

int scaledLength (int length, int rate)
{
    return (int) ((juce::int64) length * rate / 44100);
}

void resize (std::vector<float>& buffer, int& size, int& index, int newSize)
{
    if (size != newSize)
    {
        size = newSize;
        index = 0;
    }

    buffer.assign ((size_t) std::max (newSize, 1), 0.0f);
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

    // The indices take in the steps the cursors have made before any buffer moves.
    rewindCursors();

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto spread = ch == 0 ? 0 : stereoSpread;

        for (size_t i = 0; i < numCombs; ++i)
        {
            auto& comb = combs[i];
            resize (comb.buffer[ch], comb.size[ch], comb.index[ch], scaledLength (combTunings[i] + spread, r));
            held[i][ch] = 0.0f;
        }

        for (size_t i = 0; i < numAllPasses; ++i)
        {
            auto& allPass = allPasses[i];
            resize (allPass.buffer[ch], allPass.size[ch], allPass.index[ch], scaledLength (allPassTunings[i] + spread, r));
        }
    }

    rewindCursors();

    const auto steps = juce::roundToInt (0.01 * sampleRate);

    for (auto* ramp : { &dampingRamp, &feedbackRamp, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (steps);
}

void Verb::reset()
{
    const auto clear = [] (RingPair& ring)
    {
        for (auto& buffer : ring.buffer)
            std::fill (buffer.begin(), buffer.end(), 0.0f);
    };

    std::for_each (combs.begin(), combs.end(), clear);
    std::for_each (allPasses.begin(), allPasses.end(), clear);

    for (auto& h : held)
        h.fill (0.0f);
}

void Verb::rewindCursors() noexcept
{
    stepsToWrap = std::numeric_limits<int>::max();

    const auto rewind = [this] (RingPair& ring)
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // A buffer holds at least one slot once prepared: a filter of size 0 is a ring of one.
            const auto length = (int) ring.buffer[ch].size();

            if (length == 0)
                continue;

            auto& index = ring.index[ch];
            index += offset;

            if (index >= length)
                index -= length;

            ring.cursor[ch] = ring.buffer[ch].data() + index;
            stepsToWrap = std::min (stepsToWrap, length - index);
        }
    };

    std::for_each (combs.begin(), combs.end(), rewind);
    std::for_each (allPasses.begin(), allPasses.end(), rewind);
    offset = 0;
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

    const FloatPair in ((left + right) * gain);
    const auto dmp = dampingRamp.getNextValue();
    const FloatPair keep (dmp);
    const FloatPair pass (1.0f - dmp);
    const FloatPair fbk (feedbackRamp.getNextValue());
    FloatPair sum;

    // A pair store may alias any member, offset included: a local copy spares reloading it for
    // every filter.
    const auto at = offset;

    for (size_t i = 0; i < numCombs; ++i)
    {
        auto* l = combs[i].cursor[0] + at;
        auto* r = combs[i].cursor[1] + at;
        const auto o = FloatPair::load (l, r);
        const auto h = flush (o * pass + FloatPair::load (held[i]) * keep);
        h.store (held[i]);
        flush (in + h * fbk).store (l, r);
        sum = sum + o;
    }

    auto x = sum;
    const FloatPair half (0.5f);

    for (auto& allPass : allPasses)
    {
        auto* l = allPass.cursor[0] + at;
        auto* r = allPass.cursor[1] + at;
        const auto b = FloatPair::load (l, r);
        flush (x + half * b).store (l, r);
        x = b - x;
    }

    if (++offset == stepsToWrap)
        rewindCursors();

    const FloatPair dry (dryGain.getNextValue());
    const FloatPair w1 (wetGain1.getNextValue());
    const FloatPair w2 (wetGain2.getNextValue());
    const auto y = (FloatPair (left, right) * dry + x * w1) + x.swapped() * w2;
    left = y.left();
    right = y.right();
}

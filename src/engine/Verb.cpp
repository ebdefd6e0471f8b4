#include "engine/Verb.h"

#include "engine/params.h"
#include "modulation/ModMatrix.h"

#include <emmintrin.h>
#include <limits>

namespace
{
// Comb and all-pass lengths of the left channel at 44100 Hz.
constexpr std::array<int, Verb::numCombs> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, Verb::numAllPasses> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// Adding and taking away 0.1 rounds values far below the float spacing near 0.1 to exactly 0, so
// a dying tail never reaches the denormal range. It needs strict IEEE evaluation to survive.
inline __m128 flush (__m128 v) noexcept
{
    const auto tenth = _mm_set1_ps (0.1f);
    return _mm_sub_ps (_mm_add_ps (v, tenth), tenth);
}

// Left in lane 0, right in lane 1, the other two lanes 0.
inline __m128 loadPair (const float* left, const float* right) noexcept
{
    return _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
}

inline void storePair (float* left, float* right, __m128 v) noexcept
{
    _mm_store_ss (left, v);
    _mm_store_ss (right, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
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

    const auto in = _mm_set1_ps ((left + right) * gain);
    const auto dmp = dampingRamp.getNextValue();
    const auto keep = _mm_set1_ps (dmp);
    const auto pass = _mm_set1_ps (1.0f - dmp);
    const auto fbk = _mm_set1_ps (feedbackRamp.getNextValue());
    auto sum = _mm_setzero_ps();

    for (size_t i = 0; i < numCombs; ++i)
    {
        auto* l = combs[i].cursor[0] + offset;
        auto* r = combs[i].cursor[1] + offset;
        const auto o = loadPair (l, r);
        const auto h = flush (_mm_add_ps (_mm_mul_ps (o, pass), _mm_mul_ps (_mm_load_ps (held[i].data()), keep)));
        _mm_store_ps (held[i].data(), h);
        storePair (l, r, flush (_mm_add_ps (in, _mm_mul_ps (h, fbk))));
        sum = _mm_add_ps (sum, o);
    }

    auto x = sum;
    const auto half = _mm_set1_ps (0.5f);

    for (auto& allPass : allPasses)
    {
        auto* l = allPass.cursor[0] + offset;
        auto* r = allPass.cursor[1] + offset;
        const auto b = loadPair (l, r);
        storePair (l, r, flush (_mm_add_ps (x, _mm_mul_ps (half, b))));
        x = _mm_sub_ps (b, x);
    }

    if (++offset == stepsToWrap)
        rewindCursors();

    const auto dry = _mm_set1_ps (dryGain.getNextValue());
    const auto w1 = _mm_set1_ps (wetGain1.getNextValue());
    const auto w2 = _mm_set1_ps (wetGain2.getNextValue());
    const auto crossed = _mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 2, 0, 1));
    const auto y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_setr_ps (left, right, 0.0f, 0.0f), dry), _mm_mul_ps (x, w1)),
                               _mm_mul_ps (crossed, w2));
    left = _mm_cvtss_f32 (y);
    right = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
}

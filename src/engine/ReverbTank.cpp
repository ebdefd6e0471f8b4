#include "engine/ReverbTank.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>

namespace
{
// Comb and all-pass lengths of the left channel at 44100 Hz.
constexpr std::array<int, ReverbTank::numCombs> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, ReverbTank::numAllPasses> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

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

void ReverbTank::setSampleRate (int sampleRate)
{
    // The indices take in the steps the cursors have made before any buffer moves.
    rewindCursors();

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto spread = ch == 0 ? 0 : stereoSpread;

        for (size_t i = 0; i < numCombs; ++i)
        {
            auto& comb = combs[i];
            resize (comb.buffer[ch], comb.size[ch], comb.index[ch], scaledLength (combTunings[i] + spread, sampleRate));
            held[2 * i + ch] = 0.0f;
        }

        for (size_t i = 0; i < numAllPasses; ++i)
        {
            auto& allPass = allPasses[i];
            resize (allPass.buffer[ch], allPass.size[ch], allPass.index[ch], scaledLength (allPassTunings[i] + spread, sampleRate));
        }
    }

    rewindCursors();

    longestFilter = 1;

    for (auto& comb : combs)
        longestFilter = std::max ({ longestFilter, comb.size[0], comb.size[1] });

    for (auto& allPass : allPasses)
        longestFilter = std::max ({ longestFilter, allPass.size[0], allPass.size[1] });

    // Sized afresh, every filter holds +0.
    stored = FloatQuad (0.0f);
    silentSamples = longestFilter;
}

void ReverbTank::skip (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (numSamples < stepsToWrap - offset)
    {
        offset += numSamples;
        return;
    }

    // A stretch that reaches the first ring's end moves every ring on by all of it at once,
    // wrapped by its own length, instead of once for every end that a silent block passes: the
    // same positions, one rebasing per stretch.
    const auto steps = offset + numSamples;
    stepsToWrap = std::numeric_limits<int>::max();

    const auto moveOn = [this, steps] (RingPair& ring) {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto length = (int) ring.buffer[ch].size();

            if (length == 0)
                continue;

            auto& index = ring.index[ch];
            index = (int) (((juce::int64) index + steps) % length);
            ring.cursor[ch] = ring.buffer[ch].data() + index;
            stepsToWrap = std::min (stepsToWrap, length - index);
        }
    };

    std::for_each (combs.begin(), combs.end(), moveOn);
    std::for_each (allPasses.begin(), allPasses.end(), moveOn);
    offset = 0;
}

void ReverbTank::reset()
{
    const auto clear = [] (RingPair& ring) {
        for (auto& buffer : ring.buffer)
            std::fill (buffer.begin(), buffer.end(), 0.0f);
    };

    std::for_each (combs.begin(), combs.end(), clear);
    std::for_each (allPasses.begin(), allPasses.end(), clear);

    held.fill (0.0f);

    // Cleared, every filter holds +0 already.
    stored = FloatQuad (0.0f);
    silentSamples = longestFilter;
}

void ReverbTank::rewindCursors() noexcept
{
    stepsToWrap = std::numeric_limits<int>::max();

    const auto rewind = [this] (RingPair& ring) {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // A buffer holds at least one slot once sized: a filter of length 0 is a ring of one.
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

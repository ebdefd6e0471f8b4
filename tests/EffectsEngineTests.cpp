/*
 * Checks the engine's whole output path: the voice followed by distortion, phaser, delay, reverb
 * and master gain. Most tests bypass the voice and push a known signal through processEffects with
 * runChain, first silence to settle the ramps, then the input that is measured. Two tests render
 * the voice as well and compare the engine with a separate Synth on the same matrix. Engines and
 * voices keep their own running state, so each pair has to be prepared alike and stepped block for
 * block.
 */
#include "AudioEngineAccess.h"
#include "ModMatrixAccess.h"
#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "engine/AudioEngine.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr int blockSize = 64;

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 are equal as floats but differ
// here. Copying with memcpy reads the pattern without breaking the aliasing rules.
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

/** Runs equal left and right inputs through the chain after the voice, in engine blocks. */
void runChain (AudioEngine& engine, const std::vector<float>& input, std::vector<float>* left = nullptr,
               std::vector<float>* right = nullptr, float bpm = 120.0f)
{
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        // A last block may be shorter, and beginBlock and endBlock are told the same length. Every
        // sample has to pass between the two calls, since parameter changes are taken up at a
        // block's start.
        const auto n = (int) std::min ((size_t) blockSize, input.size() - start);
        engine.beginBlock (bpm, n);

        for (int i = 0; i < n; ++i)
        {
            float l = input[start + (size_t) i], r = l;
            AudioEngineTestAccess::processEffects (engine, l, r);

            if (left != nullptr)
                left->push_back (l);

            if (right != nullptr)
                right->push_back (r);
        }

        engine.endBlock (n);
    }
}
} // namespace

TEST (EffectsEngine, DefaultChainGainOnceItsRampsHaveSettled)
{
    // Distortion, phaser and delay pass the signal, the reverb doubles it and the master gain
    // takes 3 dB off.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        MatrixHost rig;
        AudioEngine engine (rig.matrix);
        engine.prepare (stereoSpec (rate, blockSize));
        // 2048 zeros are 32 blocks, more than the 441 samples the ramps need at 44.1 kHz.
        runChain (engine, std::vector<float> (2048, 0.0f));

        const auto factor = std::pow (10.0f, -3.0f / 20.0f);
        EXPECT_NEAR (factor, 0.7079f, 1.0e-4f);

        std::vector<float> left, right;
        const auto input = seededNoise (4096, 61, 1.0f);
        runChain (engine, input, &left, &right);

        for (size_t i = 0; i < input.size(); ++i)
        {
            // Doubling a float is exact, so the product with the factor is the one rounding step
            // and the result can be compared without a tolerance.
            ASSERT_EQ (left[i], 2.0f * input[i] * factor) << "sample " << i;
            ASSERT_EQ (right[i], left[i]) << "sample " << i;
        }
    }
}

TEST (EffectsEngine, VoiceRendersIntoTheDefaultChain)
{
    // A second voice on the same matrix is the reference: the engine's output is its sample,
    // doubled by the reverb's dry gain and 3 dB down.
    MatrixHost rig;
    // Both values go straight into the matrix's targets, where the two voices read them: a full
    // envelope level, and a pitch of 57.5 on the MIDI scale of 0 to 127, halfway between two
    // notes.
    ModMatrixTestAccess::targets (rig.matrix).at (AMP_ENV_LEVEL.getParamID())->value = 1.0f;
    ModMatrixTestAccess::targets (rig.matrix).at (MIDI_PITCH.getParamID())->value = 57.5f / 127.0f;
    rig.set (OSC1_WAVE, 0.3f);

    AudioEngine engine (rig.matrix);
    Synth reference (rig.matrix);
    engine.prepare (stereoSpec (48000.0, blockSize));
    reference.prepare (stereoSpec (48000.0, blockSize));

    const auto factor = std::pow (10.0f, -3.0f / 20.0f);
    float left[blockSize], right[blockSize], expected[blockSize], unused[blockSize];
    float loudest = 0.0f;

    for (int block = 0; block < 100; ++block)
    {
        engine.beginBlock (120.0f, blockSize);
        reference.beginBlock();
        engine.renderBlock (left, right, blockSize);
        reference.renderBlock (expected, unused, blockSize);
        engine.endBlock (blockSize);

        // 20 blocks are 1280 samples. Only the comparison is skipped: both voices have already
        // rendered the block and so stay in step.
        if (block < 20) // the chain's ramps settle within 441 samples
            continue;

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (left[i], 2.0f * expected[i] * factor) << "block " << block << ", sample " << i;
            ASSERT_EQ (right[i], left[i]);
            loudest = std::max (loudest, std::abs (left[i]));
        }
    }

    // Two silent voices would agree as well, so the comparison counts only if something was heard.
    EXPECT_GT (loudest, 0.05f);
}

TEST (EffectsEngine, MasterGainInDecibels)
{
    const struct
    {
        // Factors are 10 to the power of dB / 20, so -59 dB gives 0.00112. The lowest setting, -60
        // dB, is full silence instead of 0.001.
        float decibels, factor;
    } cases[] = { { -60.0f, 0.0f }, { -59.0f, 0.0011220185f }, { -3.0f, 0.7079458f }, { 0.0f, 1.0f }, { 6.0f, 1.9952624f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.decibels);
        MatrixHost rig;
        rig.set (MASTER_GAIN, c.decibels);
        AudioEngine engine (rig.matrix);
        engine.prepare (stereoSpec (44100.0, blockSize));
        runChain (engine, std::vector<float> (1024, 0.0f));

        std::vector<float> left, right;
        const auto input = seededNoise (1024, 67, 1.0f);
        runChain (engine, input, &left, &right);

        for (size_t i = 0; i < input.size(); ++i)
        {
            if (c.factor == 0.0f)
            {
                ASSERT_EQ (left[i], 0.0f);
                ASSERT_EQ (right[i], 0.0f);
            }
            else
            {
                // The chain doubles the input, so dividing by twice the input leaves the master
                // gain alone. The tolerance is relative, one millionth of the factor, and so as
                // strict at -59 dB as at 6 dB.
                ASSERT_NEAR (left[i] / (2.0f * input[i]), c.factor, c.factor * 1.0e-6f) << "sample " << i;
                ASSERT_EQ (right[i], left[i]);
            }
        }
    }
}

TEST (EffectsEngine, MasterGainChangeRampsOverTwoHundredSamplesFromTheNextBlock)
{
    MatrixHost rig;
    AudioEngine engine (rig.matrix);
    engine.prepare (stereoSpec (44100.0, blockSize));
    runChain (engine, std::vector<float> (1024, 0.0f));

    std::vector<float> left;
    // This block is written out by hand because runChain cannot change a parameter in the middle
    // of one.
    engine.beginBlock (120.0f, blockSize);

    for (int i = 0; i < blockSize; ++i)
    {
        // The other 54 samples of this block still have to leave at -3 dB. The new value is picked
        // up by the beginBlock inside the following runChain.
        if (i == 10)
            rig.set (MASTER_GAIN, -23.0f);

        float l = 0.5f, r = 0.5f;
        AudioEngineTestAccess::processEffects (engine, l, r);
        left.push_back (l);
    }

    engine.endBlock (blockSize);
    // Appends to the same vector, so index 64 is the first sample of the ramp.
    runChain (engine, std::vector<float> (320, 0.5f), &left);

    const auto gainAt = [&] (size_t i) { return 20.0f * std::log10 (left[i]); }; // the input 0.5 is doubled to 1

    EXPECT_NEAR (gainAt (blockSize - 1), -3.0f, 1.0e-4f); // unchanged until the block ends
    EXPECT_NEAR (gainAt (blockSize), -3.1f, 1.0e-3f); // first of 200 steps of 0.1 dB
    // The hundredth step: -3 - 100 x 0.1 = -13 dB. The ramp is thus straight in decibels, not in
    // gain.
    EXPECT_NEAR (gainAt (blockSize + 99), -13.0f, 1.0e-3f);
    EXPECT_NEAR (gainAt (blockSize + 199), -23.0f, 1.0e-4f);
    EXPECT_NEAR (gainAt (blockSize + 300), -23.0f, 1.0e-4f);
}

TEST (EffectsEngine, ImpulsesThroughTheChainEchoAsEachEffectPlaces)
{
    struct Setting
    {
        const juce::ParameterID* id;
        float value;
    };

    const std::vector<Setting> pingPong { { &DELAY_MIX, 1.0f }, { &DELAY_TYPE, 1.0f }, { &DELAY_TIME_MS, 10.0f }, { &DELAY_FEEDBACK, 0.0f } };
    const std::vector<Setting> wideReverb { { &REVERB_MIX, 1.0f }, { &REVERB_SPACE, 1.0f } };

    const struct
    {
        const char* name;
        std::vector<Setting> settings;
        double rate;
        int channels; // the output bus: the chain stays stereo even on a mono bus
        // The first sample that is not zero on each side. The wide reverb's 1116 and 1139 grow
        // with the rate and are cut to whole samples: 1116 x 48000 / 44100 = 1214.7 gives 1214.
        // Effects in series add up: 441 + 1116 = 1557 and 441 + 1139 = 1580.
        int left, right;
    } cases[] = {
        { "ping-pong delay, 10 ms", pingPong, 44100.0, 2, 441, 882 },
        { "ping-pong delay on a mono bus", pingPong, 44100.0, 1, 441, 882 },
        { "two-line delay, 10 ms", { { &DELAY_MIX, 1.0f }, { &DELAY_TIME_MS, 10.0f } }, 44100.0, 2, 441, 441 },
        { "wide reverb", wideReverb, 44100.0, 2, 1116, 1139 },
        { "wide reverb at 48 kHz", wideReverb, 48000.0, 2, 1214, 1239 },
        { "delay into reverb",
          { { &DELAY_MIX, 1.0f }, { &DELAY_TIME_MS, 10.0f }, { &REVERB_MIX, 1.0f }, { &REVERB_SPACE, 1.0f } },
          44100.0,
          2,
          1557,
          1580 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MatrixHost rig;

        for (const auto& s : c.settings)
            rig.set (*s.id, s.value);

        AudioEngine engine (rig.matrix);
        engine.prepare ({ c.rate, (juce::uint32) blockSize, (juce::uint32) c.channels });
        // 138 whole blocks, about 0.2 s at 44.1 kHz, bring the mix and time ramps to rest before
        // the impulse.
        runChain (engine, std::vector<float> (8832, 0.0f));

        std::vector<float> impulse (2048, 0.0f);
        impulse[0] = 1.0f;
        std::vector<float> left, right;
        runChain (engine, impulse, &left, &right);

        EXPECT_EQ (firstNonZero (left), c.left);
        EXPECT_EQ (firstNonZero (right), c.right);
    }
}

TEST (EffectsEngine, SilenceTheEngineSkipsLeavesWhatWorkingThroughItLeaves)
{
    // The engine skips the effects and the master gain on silent blocks; a twin that works
    // through every sample of the same input is the reference. The master gain and the shape
    // change in the silence, so the first sound after it tells whether the level's ramp and the
    // distortion's ramps moved on as working through it moves them.
    MatrixHost rig;
    // Has to be a reference: the loop opens and closes the envelope through it, and the engines
    // and the voice all read this one matrix.
    auto& level = ModMatrixTestAccess::targets (rig.matrix).at (AMP_ENV_LEVEL.getParamID())->value;
    ModMatrixTestAccess::targets (rig.matrix).at (MIDI_PITCH.getParamID())->value = 57.5f / 127.0f;
    rig.set (DISTORTION_SHAPE, 0.6f);
    rig.set (PHASER_MIX, 0.5f);

    AudioEngine engine (rig.matrix), working (rig.matrix);
    Synth voice (rig.matrix);
    // At a low rate the effects' tails fade within fewer samples, which keeps the loop short. The
    // silence from block 100 to 2899 is still 2800 x 64 samples, or 22.4 s.
    engine.prepare (stereoSpec (8000.0, blockSize));
    working.prepare (stereoSpec (8000.0, blockSize));
    voice.prepare (stereoSpec (8000.0, blockSize));

    float left[blockSize], right[blockSize], refLeft[blockSize], refRight[blockSize];
    int silentBlocks = 0;

    for (int block = 0; block < 3000; ++block)
    {
        level = block < 100 || block >= 2900 ? 1.0f : 0.0f;

        // Set before beginBlock, so that both engines take the change up in the same block.
        if (block == 2000)
            rig.set (MASTER_GAIN, -23.0f);

        if (block == 2500)
            rig.set (DISTORTION_SHAPE, 0.9f);

        engine.beginBlock (120.0f, blockSize);
        working.beginBlock (120.0f, blockSize);
        voice.beginBlock();
        engine.renderBlock (left, right, blockSize);
        voice.renderBlock (refLeft, refRight, blockSize);

        // The twin's renderBlock is not called. It gets the separate voice's output and works
        // through each sample, silent or not.
        for (int i = 0; i < blockSize; ++i)
            AudioEngineTestAccess::processEffects (working, refLeft[i], refRight[i]);

        engine.endBlock (blockSize);
        working.endBlock (blockSize);
        silentBlocks += engine.verb.isSilent() ? 1 : 0;

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (bitsOf (left[i]), bitsOf (refLeft[i])) << "block " << block << ", sample " << i;
            ASSERT_EQ (bitsOf (right[i]), bitsOf (refRight[i])) << "block " << block << ", sample " << i;
        }
    }

    // Shows that the reverb really fell silent for long stretches. Without that the two engines
    // would agree while the skipping was hardly tried.
    EXPECT_GT (silentBlocks, 1000);
}

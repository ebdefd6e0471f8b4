/*
 * Drives the delay and its morphing filter sample by sample and checks echo times, the limits on
 * delay time and cutoff, the dry path and the filter's blends. Each delay test writes a
 * DelaySettings into the parameter matrix with apply, builds a Delay on that matrix, prepares it
 * at the wanted rate and feeds it blocks of 64. Exact echo positions need ramps at rest, so the
 * echo test sends silence through settle first. The filter tests run JUCE's state variable filter
 * beside the morphing one on the same input.
 */
#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "engine/Delay.h"
#include "engine/MorphFilter.h"

#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The case tables fill this by position and stop after type, so feedback, mix, morph and cutoff
// keep the defaults below. A field inserted before them would shift every row. The rate is not a
// parameter: apply leaves it out and the tests hand it to prepare.
struct DelaySettings
{
    double rate = 44100.0;
    bool sync = false;
    float timeMs = 200.0f; // free time
    // The case names give the scale: 0 is 1/64, 0.3 is 1/16, 0.5 is a dotted 1/8, 0.6 is 1/4 and 1
    // is two bars.
    float rateValue = 0.6f; // normalised "Delay Time" when synced
    int type = 0;
    float feedback = 0.0f;
    // Fully wet, so the output is exactly silent until an echo arrives and firstNonZero can find
    // it.
    float mix = 1.0f;
    float morph = 0.0f;
    float cutoff = 12000.0f;
};

void apply (MatrixHost& rig, const DelaySettings& s)
{
    rig.set (DELAY_SYNC, s.sync ? 1.0f : 0.0f);

    // Both modes write the same parameter: synced, it takes a normalised position that picks a
    // note length; free, it takes milliseconds. Only one of timeMs and rateValue therefore has an
    // effect in a case.
    if (s.sync)
        rig.setNormalised (DELAY_TIME_MS, s.rateValue);
    else
        rig.set (DELAY_TIME_MS, s.timeMs);

    rig.set (DELAY_TYPE, (float) s.type);
    rig.set (DELAY_FEEDBACK, s.feedback);
    rig.set (DELAY_MIX, s.mix);
    rig.set (DELAY_FILT_MORPH, s.morph);
    rig.set (DELAY_FILT_CUTOFF, s.cutoff);
}

/** Feeds the input in blocks of 64, as the engine does, and collects both outputs. */
void run (Delay& delay, float bpm, const std::vector<float>& input, std::vector<float>* left = nullptr,
          std::vector<float>* right = nullptr)
{
    for (size_t i = 0; i < input.size(); ++i)
    {
        // The count starts anew with each call, so the first sample always opens a block and a
        // changed tempo is taken up at once, even if the last call ended on a short block.
        if (i % 64 == 0)
            delay.beginBlock (bpm);

        float l = input[i], r = input[i];
        delay.processSample (l, r);

        if (left != nullptr)
            left->push_back (l);

        if (right != nullptr)
            right->push_back (r);
    }
}

/** Lets the time, mix and filter ramps reach their targets on silence. */
void settle (Delay& delay, float bpm, double rate)
{
    // The cast cuts to whole samples before the division, and the integer division then drops the
    // incomplete block: at 44.1 kHz 8820 samples become 137 x 64 = 8768. The run that follows thus
    // starts on a regular block boundary.
    run (delay, bpm, std::vector<float> ((size_t) (0.2 * rate) / 64 * 64, 0.0f));
}
} // namespace

TEST (EffectsDelay, EchoesArriveAtTheTimeAndTwiceTheTime)
{
    // The first echo comes from a run without feedback: silence, exactly, until it arrives, and
    // only that one echo. The repeat is what feedback adds to that run: nothing, exactly, until
    // the repeat's own time.
    const struct
    {
        const char* name;
        DelaySettings settings;
        float bpm;
        // With two lines both sides echo after d and repeat after 2d. Ping-pong doubles the right
        // time, and the repeats come 2d after the first echoes: for d = 441 that is 441 and 882,
        // then 1323 and 1764.
        int firstLeft, firstRight, repeatLeft, repeatRight;
    } cases[] = {
        { "free 10 ms, two lines", { 44100.0, false, 10.0f, 0.0f, 0 }, 120.0f, 441, 441, 882, 882 },
        { "free 10 ms, ping-pong", { 44100.0, false, 10.0f, 0.0f, 1 }, 120.0f, 441, 882, 1323, 1764 },
        { "free 200 ms at 48 kHz, ping-pong", { 48000.0, false, 200.0f, 0.0f, 1 }, 120.0f, 9600, 19200, 28800, 38400 },
        { "synced 1/4 at 120 bpm, ping-pong", { 44100.0, true, 0.0f, 0.6f, 1 }, 120.0f, 22050, 44100, 66150, 88200 },
        { "synced 1/4 at 48 kHz, two lines", { 48000.0, true, 0.0f, 0.6f, 0 }, 120.0f, 24000, 24000, 48000, 48000 },
        { "synced 1/16 at 96 kHz, ping-pong", { 96000.0, true, 0.0f, 0.3f, 1 }, 120.0f, 12000, 24000, 36000, 48000 },
        { "synced 1/8 dotted at 90 bpm, two lines", { 44100.0, true, 0.0f, 0.5f, 0 }, 90.0f, 22050, 22050, 44100, 44100 },
        { "synced below one sample", { 44100.0, true, 0.0f, 0.0f, 0 }, 1.0e6f, 1, 1, 2, 2 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> left[2], right[2];
        // Ten samples more than the later repeat needs, so that even the last one falls inside the
        // output.
        std::vector<float> impulse ((size_t) std::max (c.repeatLeft, c.repeatRight) + 10, 0.0f);
        impulse[0] = 1.0f;

        // Each pass gets its own matrix and delay, so the two differ in nothing but the feedback
        // and no sound is carried from one into the other.
        for (int withFeedback = 0; withFeedback < 2; ++withFeedback)
        {
            MatrixHost rig;
            auto settings = c.settings;
            settings.feedback = withFeedback ? 0.9f : 0.0f;
            apply (rig, settings);
            Delay delay (rig.matrix);
            delay.prepare (stereoSpec (settings.rate));
            settle (delay, c.bpm, settings.rate);
            run (delay, c.bpm, impulse, &left[withFeedback], &right[withFeedback]);
        }

        EXPECT_EQ (firstNonZero (left[0]), c.firstLeft);
        EXPECT_EQ (firstNonZero (right[0]), c.firstRight);

        // Without feedback the echo dies away: nothing audible where a repeat would be.
        for (auto* out : { &left[0], &right[0] })
            for (auto i = (size_t) c.firstRight + 200; i < out->size(); ++i)
                ASSERT_LT (std::abs ((*out)[i]), 1.0e-3f) << "sample " << i;

        // Both passes compute the same values until the feedback first matters, so their
        // difference is exactly zero up to the repeat, although the first echo's filter tail is
        // still sounding.
        std::vector<float> repeatLeft, repeatRight;

        for (size_t i = 0; i < impulse.size(); ++i)
        {
            repeatLeft.push_back (left[1][i] - left[0][i]);
            repeatRight.push_back (right[1][i] - right[0][i]);
        }

        EXPECT_EQ (firstNonZero (repeatLeft), c.repeatLeft);
        EXPECT_EQ (firstNonZero (repeatRight), c.repeatRight);
    }
}

TEST (EffectsDelay, TimeIsHeldWithinTheLineAndNeverTakesANonFiniteValue)
{
    // The tempo changes from the first to the second value; the line holds 8 seconds.
    const struct
    {
        const char* name;
        DelaySettings settings;
        float bpm, laterBpm;
        // Samples after the tempo change. Two bars at 30 bpm are 8 beats of 2 s, and 16 s is cut
        // to the 8 s line: 352800. An infinite tempo gives a time of zero, which is raised to 1
        // sample and only then doubled, hence 1 and 2. The row with no number for a tempo expects
        // what 120 bpm gives, 0.5 s or 22050 samples.
        float left, right;
    } cases[] = {
        { "2 bars at 30 bpm", { 44100.0, true, 0.0f, 1.0f, 0 }, 120.0f, 30.0f, 352800.0f, 352800.0f },
        { "2 bars at 60 bpm, doubled", { 44100.0, true, 0.0f, 1.0f, 1 }, 120.0f, 60.0f, 352800.0f, 352800.0f },
        { "3 s doubled", { 44100.0, false, 3000.0f, 0.0f, 1 }, 120.0f, 120.0f, 132300.0f, 264600.0f },
        { "3 s doubled at 22.05 kHz", { 22050.0, false, 3000.0f, 0.0f, 1 }, 120.0f, 120.0f, 66150.0f, 132300.0f },
        { "tempo 0", { 44100.0, true, 0.0f, 0.6f, 1 }, 120.0f, 0.0f, 352800.0f, 352800.0f },
        { "infinite tempo", { 44100.0, true, 0.0f, 0.6f, 1 }, 120.0f, inf, 1.0f, 2.0f },
        { "tempo not a number", { 44100.0, true, 0.0f, 0.6f, 1 }, 120.0f, notANumber, 22050.0f, 44100.0f },
        { "negative tempo", { 44100.0, true, 0.0f, 0.6f, 0 }, 120.0f, -120.0f, 1.0f, 1.0f },
        { "1/64 at a million bpm", { 44100.0, true, 0.0f, 0.0f, 0 }, 120.0f, 1.0e6f, 1.0f, 1.0f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MatrixHost rig;
        auto settings = c.settings;
        settings.feedback = 0.9f;
        apply (rig, settings);
        Delay delay (rig.matrix);
        delay.prepare (stereoSpec (settings.rate));
        // The line's length follows the sample rate: 352800 samples at 44.1 kHz, 176400 at 22.05
        // kHz.
        EXPECT_EQ (delay.getMaximumDelayInSamples(), (int) (8.0 * settings.rate));

        // A fifth of a second, the same span settle uses for the ramps. It is played once at each
        // tempo, so the change meets a line already filled and fed back at 0.9.
        const auto noise = seededNoise ((size_t) (0.2 * settings.rate), 29);
        std::vector<float> left, right;
        run (delay, c.bpm, noise);
        run (delay, c.laterBpm, noise, &left, &right);

        // Held values are exact; the others carry the float rounding of time x rate.
        EXPECT_NEAR (delay.getDelayInSamples (0), c.left, 0.05f);
        EXPECT_NEAR (delay.getDelayInSamples (1), c.right, 0.05f);

        // The delay times alone would not show a bad value that had got into the line or the
        // filter, where the feedback would keep it going round.
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "sample " << i;
    }
}

TEST (EffectsDelay, FilterCutoffIsHeldBelowHalfTheSampleRate)
{
    const struct
    {
        double rate;
        // The limit is 0.49 of the sample rate: 22050 x 0.49 = 10804.5 and 16000 x 0.49 = 7840.
        // Cutoffs below it pass unchanged. JUCE's filter takes tan (pi x cutoff / rate), which has
        // its pole at half the rate.
        float cutoff, held;
    } cases[] = { { 44100.0, 12000.0f, 12000.0f }, { 22050.0, 12000.0f, 10804.5f }, { 16000.0, 12000.0f, 7840.0f }, { 12000.0, 12000.0f, 5880.0f }, { 22050.0, 8000.0f, 8000.0f }, { 16000.0, 50.0f, 50.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.cutoff) + " Hz at " + juce::String (c.rate));
        MatrixHost rig;
        DelaySettings settings;
        settings.rate = c.rate;
        settings.timeMs = 10.0f;
        settings.feedback = 0.9f;
        settings.morph = 1.0f;
        settings.cutoff = c.cutoff;
        apply (rig, settings);
        Delay delay (rig.matrix);
        delay.prepare (stereoSpec (c.rate));

        std::vector<float> left, right;
        // One second of noise with a 10 ms delay sends the signal round the loop about a hundred
        // times, enough for a growing loop to show.
        run (delay, 120.0f, seededNoise ((size_t) c.rate, 31, 1.0f), &left, &right);

        EXPECT_EQ (delay.getFilterCutoff(), c.held);

        float loudest = 0.0f;

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "sample " << i;
            loudest = std::max ({ loudest, std::abs (left[i]), std::abs (right[i]) });
        }

        // A loose bound, meant to tell a loop that builds up from one that stays in range, not to
        // measure the gain.
        EXPECT_LT (loudest, 8.0f);
    }
}

TEST (EffectsDelay, MixZeroReturnsTheLeftInputOnBothChannels)
{
    for (const auto type : { 0, 1 })
    {
        MatrixHost rig;
        DelaySettings settings;
        settings.timeMs = 10.0f;
        settings.type = type;
        settings.feedback = 0.9f;
        settings.mix = 0.0f;
        apply (rig, settings);
        Delay delay (rig.matrix);
        delay.prepare (stereoSpec (44100.0));

        // No silence is run first: with the mix at 0 before prepare, the dry signal has to be
        // exact from the very first sample.
        const auto noise = seededNoise (4096, 37, 1.0f);

        for (size_t i = 0; i < noise.size(); ++i)
        {
            if (i % 64 == 0)
                delay.beginBlock (120.0f);

            // The right input differs from the left in sign and size, so the comparisons below
            // tell which of the two reaches the right output.
            float left = noise[i], right = -0.5f * noise[i];
            delay.processSample (left, right);
            ASSERT_EQ (left, noise[i]);
            ASSERT_EQ (right, noise[i]);
        }
    }
}

TEST (EffectsMorphFilter, LandmarksMatchTheStateVariableFilterExactly)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    const struct
    {
        float morph;
        Type type;
    } landmarks[] = { { 0.0f, Type::lowpass }, { 0.5f, Type::bandpass }, { 1.0f, Type::highpass } };

    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (const auto cutoff : { 50.0f, 700.0f, 12000.0f })
        {
            for (const auto& l : landmarks)
            {
                SCOPED_TRACE (juce::String (l.morph) + " at " + juce::String (cutoff) + " Hz, " + juce::String (rate));
                MorphFilter filter;
                filter.prepare (stereoSpec (rate));
                filter.setCutoffFrequency (cutoff);

                juce::dsp::StateVariableTPTFilter<float> reference;
                reference.prepare (stereoSpec (rate));
                reference.setType (l.type);
                reference.setCutoffFrequency (cutoff);

                const auto left = seededNoise (2000, 41, 1.0f);
                const auto right = seededNoise (2000, 43, 1.0f);

                for (size_t i = 0; i < left.size(); ++i)
                {
                    // Exact equality means that a landmark returns the pure response, with no
                    // rounding left over from a blend. The channels carry different noise, so
                    // state shared between them would show.
                    ASSERT_EQ (filter.processSample (0, left[i], l.morph), reference.processSample (0, left[i]));
                    ASSERT_EQ (filter.processSample (1, right[i], l.morph), reference.processSample (1, right[i]));
                }
            }
        }
    }
}

TEST (EffectsMorphFilter, BetweenLandmarksBlendsTheNeighbouringResponses)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    const struct
    {
        float morph;
        Type from, to;
        // How far the morph has gone from one landmark to the next, which lie 0.5 apart: 0.1 / 0.5
        // = 0.2, and (0.9 - 0.5) / 0.5 = 0.8.
        float share;
    } cases[] = { { 0.25f, Type::lowpass, Type::bandpass, 0.5f }, { 0.1f, Type::lowpass, Type::bandpass, 0.2f }, { 0.75f, Type::bandpass, Type::highpass, 0.5f }, { 0.9f, Type::bandpass, Type::highpass, 0.8f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.morph);
        MorphFilter filter;
        filter.prepare (stereoSpec (44100.0));
        filter.setCutoffFrequency (1500.0f);

        juce::dsp::StateVariableTPTFilter<float> from, to;

        for (auto* f : { &from, &to })
        {
            f->prepare (stereoSpec (44100.0));
            f->setCutoffFrequency (1500.0f);
        }

        from.setType (c.from);
        to.setType (c.to);

        for (auto in : seededNoise (1000, 47, 1.0f))
        {
            const auto a = from.processSample (0, in);
            const auto b = to.processSample (0, in);
            // A straight-line blend of the two outputs. The small tolerance allows for a blend
            // whose operations round in another order.
            ASSERT_NEAR (filter.processSample (0, in, c.morph), a + c.share * (b - a), 1.0e-5f);
        }
    }
}

#pragma once

#include "MatrixHost.h"
#include "ModMatrixAccess.h"
#include "modulation/Accent.h"
#include "modulation/AmpEnvelope.h"
#include "modulation/ClockTrigger.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

/** A parameter tree and a matrix built as the processor builds them, with a block road that
    drives the matrix the way processBlock does, for tests of the clock and its readers. */
namespace clockrig
{
/** A second source that can take over the "Triggers" back route. */
class SilentSource final : public ModulationSource
{
public:
    SilentSource (ModMatrix* owner) : ModulationSource ("Silent", owner, -1) {}
};

/** Rate value whose `rates` entry has the given index. */
inline float rateValue (int index) { return index == 12 ? 1.0f : ((float) index + 0.5f) / 12.0f; }

/** Value of a normalised table knob that selects the given row of a table of count rows. */
inline float rowValue (int row, int count) { return row == count - 1 ? 1.0f : ((float) row + 0.5f) / (float) (count - 1); }

/** What a setting of the clock's probability or the accent's chance, which drop steps by one
    rule, keeps of a run of steps, and on which steps it draws from the shared generator. */
enum class Kept
{
    all,
    none,
    evenOnly,
    aboutHalf
};

struct DropCase
{
    float value;
    Kept kept;
    bool drawsOnOdd;
    bool drawsOnEven;
};

inline constexpr DropCase drop_cases[] = {
    { 0.0f, Kept::all, false, false },
    { 1.0f, Kept::none, true, true },
    { -1.0f, Kept::evenOnly, true, false },
    { 0.5f, Kept::aboutHalf, true, true }
};

/** The shared generator as it must stand after a case's draws over that many odd and even steps. */
inline std::mt19937 afterDraws (std::mt19937 engine, const DropCase& c, int oddSteps, int evenSteps)
{
    engine.discard ((unsigned long long) ((c.drawsOnOdd ? oddSteps : 0) + (c.drawsOnEven ? evenSteps : 0)));
    return engine;
}

struct Rig : MatrixHost
{
    explicit Rig (double rate = 44100.0, int preparedBlockSize = 512)
    {
        clock = &add<ClockTrigger> ("Clock");
        accent = &add<Accent> ("Accent");
        envelope = &add<AmpEnvelope> ("Amp Envelope");
        matrix.addSource (std::make_unique<SilentSource> (&matrix));

        matrix.routeBackModulation ("Clock", "Triggers");
        matrix.routeBackModulation ("Accent", "Accent Mod");
        matrix.routeBackModulation ("Amp Envelope", "Amp Env Level");

        setTempo (120.0f, (float) rate);
        matrix.prepareToPlay (rate, preparedBlockSize);
        matrix.getRandom().seed (1234);
        accent->seedRandom (99);
    }

    template <typename SourceType>
    SourceType& add (const juce::String& moduleName)
    {
        auto source = std::make_unique<SourceType> (moduleName, 1, &matrix, -1);
        auto* raw = source.get();
        matrix.addSource (std::move (source));
        return *raw;
    }

    void setTempo (float bpm, float rate)
    {
        tempo.bpm = bpm;
        tempo.sampleRate = rate;
        tempo.samplesPerBeat = (60.0f / bpm) * rate;
        tempo.beatsPerSample = 1.0f / tempo.samplesPerBeat;
    }

    /** Moves the transport to a position as the block road does before a block. */
    void locate (juce::int64 position)
    {
        tempo.previousPosition = tempo.position;
        tempo.position = position;
    }

    /** One block at the tempo clock's current position; `perSample` sees each sample index
        after the matrix evaluated it. The position then moves on by the block length. */
    void runBlock (int numSamples, const std::function<void (int)>& perSample = {})
    {
        matrix.getTriggerBus().setGateOpen (gate);
        matrix.beginBlock (tempo, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            ModMatrixTestAccess::processSample (matrix);

            if (perSample)
                perSample (i);
        }

        matrix.endBlock();
    }

    struct Trigger
    {
        juce::int64 position;
        TriggerEvent event;
    };

    /** Plays the transport from its current position for numSamples in blocks of blockSize,
        collecting every trigger a reader sees, and leaves it where the next block begins. */
    std::vector<Trigger> play (juce::int64 numSamples, int blockSize)
    {
        std::vector<Trigger> seen;

        for (juce::int64 done = 0; done < numSamples;)
        {
            const int n = (int) juce::jmin ((juce::int64) blockSize, numSamples - done);
            const auto start = tempo.position;

            runBlock (n, [&] (int i) {
                const auto& e = matrix.getTriggerBus().triggerAt (i);

                if (e.level > 0.0f)
                    seen.push_back ({ start + i, e });
            });

            done += n;
            locate (start + n);
        }

        return seen;
    }

    TempoClock tempo;
    ClockTrigger* clock = nullptr;
    Accent* accent = nullptr;
    AmpEnvelope* envelope = nullptr;
    bool gate = true;
};
}

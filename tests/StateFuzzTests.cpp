#include <gtest/gtest.h>

#include "StateHarness.h"
#include "engine/StateChunk.h"

#include <VellumbraData.h>

#include <cstdlib>
#include <random>

using namespace statetest;

namespace
{
/** Seeded source of hostile state chunks: byte-level mutations of real states, random bytes,
    absurd length fields, deep or huge documents, and well-formed states whose names, slots
    and values are drawn from pools of real and nonsensical text. */
class ChunkMaker
{
public:
    ChunkMaker (std::uint32_t seed, std::vector<juce::MemoryBlock> validStates, std::vector<juce::String> parameterIds)
        : rng (seed), seeds (std::move (validStates)), ids (std::move (parameterIds))
    {
        ids.push_back ("Perlin X");
        ids.push_back ("Output Gain");

        juce::MemoryOutputStream params;
        while (params.getDataSize() < 1100000)
            params << param ("Filter Res", "2.0");
        hugeChunk = wrap (document (element ("Parameters", params.toString())));
    }

    juce::MemoryBlock next()
    {
        switch (pick (10))
        {
            case 0: return flipBytes();
            case 1: return truncated();
            case 2: return absurdLength();
            case 3: return randomBytes();
            case 4: return spliced();
            case 5: return nested();
            case 6: return huge();
            case 7: return badTextInsideValues();
            default: return wellFormedNonsense();
        }
    }

private:
    int pick (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); }

    template <typename T>
    const T& any (const std::vector<T>& pool) { return pool[(size_t) pick ((int) pool.size())]; }

    const juce::MemoryBlock& anySeed() { return any (seeds); }

    juce::MemoryBlock flipBytes()
    {
        auto block = anySeed();
        auto* data = static_cast<juce::uint8*> (block.getData());
        for (int n = 1 + pick (8); --n >= 0;)
            data[pick ((int) block.getSize())] ^= (juce::uint8) (1 + pick (255));
        return block;
    }

    juce::MemoryBlock truncated()
    {
        const auto& seed = anySeed();
        return { seed.getData(), (size_t) pick ((int) seed.getSize()) };
    }

    juce::MemoryBlock absurdLength()
    {
        static const std::vector<juce::uint32> lengths { 0u, 1u, 8u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0xfffffff7u };
        auto block = anySeed();
        const auto length = pick (4) == 0 ? (juce::uint32) rng() : any (lengths);
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        block.copyFrom (&le, 4, sizeof (le));
        return block;
    }

    juce::MemoryBlock randomBytes()
    {
        juce::MemoryBlock block ((size_t) pick (3000), false);
        auto* data = static_cast<juce::uint8*> (block.getData());
        for (size_t i = 0; i < block.getSize(); ++i)
            data[i] = (juce::uint8) pick (256);
        if (block.getSize() >= 8 && pick (2) == 0)
            block.copyFrom ("VC2!", 0, 4);
        return block;
    }

    juce::MemoryBlock spliced()
    {
        static const char alphabet[] = "<>/=\"' !?-abcQRVPSmnorstuxy0123456789.\xc3\xa9\xff";
        const auto& seed = anySeed();
        std::string text (static_cast<const char*> (seed.getData()) + 8, seed.getSize() - 9);
        const auto at = (size_t) pick ((int) text.size());
        const auto cut = std::min (text.size() - at, (size_t) pick (40));
        std::string insert;
        for (int n = pick (40); --n >= 0;)
            insert += alphabet[pick ((int) sizeof (alphabet) - 1)];
        text.replace (at, cut, insert);
        return wrapBytes (text);
    }

    // Random bytes, rich in broken UTF-8 and zeros, written over or into attribute values and
    // element text, where a damaged file or stream puts them and the parser is deepest in text.
    juce::MemoryBlock badTextInsideValues()
    {
        const auto& seed = anySeed();
        std::string text (static_cast<const char*> (seed.getData()) + 8, seed.getSize() - 9);

        std::vector<size_t> insideText;
        char quote = 0;
        for (size_t i = 1; i < text.size(); ++i)
        {
            const char c = text[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                else
                    insideText.push_back (i);
            }
            else if ((c == '"' || c == '\'') && text[i - 1] == '=')
                quote = c;
            else if (c != '<' && text[i - 1] == '>')
                insideText.push_back (i);
        }
        if (insideText.empty())
            return randomBytes();

        for (int n = 1 + pick (3); --n >= 0;)
        {
            const auto at = insideText[(size_t) pick ((int) insideText.size())];
            if (at >= text.size())
                continue;
            const auto bad = badBytes();
            if (pick (2) == 0)
                text.replace (at, std::min (bad.size(), text.size() - at), bad);
            else
                text.insert (at, bad);
        }
        return wrapBytes (text);
    }

    std::string badBytes()
    {
        static const std::vector<std::string> pieces {
            std::string (1, '\0'), "\xd5", "\xd5\0", "\x80", "\xbf", "\xc0\xaf", "\xc1", "\xe2\x82", "\xe0\x80\x80",
            "\xed\xa0\x80", "\xf0\x9f\x98", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "\xfe", "\xff",
            "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xb9", "\"", "<", "&"
        };
        std::string result;
        for (int n = 1 + pick (64); --n >= 0;)
            result += pick (3) == 0 ? std::string (1, (char) pick (256)) : any (pieces);
        return result;
    }

    juce::MemoryBlock nested()
    {
        const int depth = any (std::vector<int> { 5, 8, 9, 50, 3000, 20000 });
        std::vector<bool> routes;
        for (int i = 0; i < depth; ++i)
            routes.push_back (pick (2) == 0);

        std::string text;
        for (auto it = routes.begin(); it != routes.end(); ++it)
            text += *it ? "<Routes>" : "<x a=\">\">";
        for (auto it = routes.rbegin(); it != routes.rend(); ++it)
            text += *it ? "</Routes>" : "</x>";
        return wrap (document (juce::String (text)));
    }

    // Well-formed and shallow, but larger than any state could be.
    juce::MemoryBlock huge() { return hugeChunk; }

    juce::String number()
    {
        static const std::vector<juce::String> pool {
            "0", "1", "-1", "0.5", "2", "12", "127", "1e38", "-1e38", "3.4e39", "nan", "inf", "-inf", "", "abc",
            "  12", "2147483647", "-2147483648", "99999999999999999999", "0x7f", "1,5", "4095", "-4096"
        };
        if (pick (3) == 0)
            return juce::String (std::uniform_real_distribution<double> (-200.0, 20000.0) (rng));
        return any (pool);
    }

    juce::MemoryBlock wellFormedNonsense()
    {
        static const std::vector<juce::String> sources {
            "Quant", "Clock", "Accent", "Amp Envelope", "Quillet", "LFO 1", "LFO 2", "Random 1", "Random 2",
            "Envelope 1", "Envelope 2", "Sequencer", "Quillet 1", "Synth", "Oscillators", "", "lfo 1"
        };
        static const std::vector<juce::String> targets {
            "Midi Pitch", "Triggers", "Accent Mod", "Amp Env Level", "Filter Cutoff", "Filter Res", "Clock Rate 1",
            "Scale", "Root Note", "Seq Steps 1", "Master Gain", "Delay Time", "Env Decay", "Output Gain",
            "Mod Slot Amount 3", "Quant From", "Random Length 1", "", "Nowhere"
        };
        static const std::vector<juce::String> indices { "-1", "0", "1", "2", "5", "9", "10", "abc", "", "3.5" };
        static const std::vector<juce::String> occupied { "true", "true", "true", "false", "TRUE", "" };

        juce::String scales;
        for (int n = pick (16); --n >= 0;)
            scales << "<" << (pick (4) == 0 ? "scale" : "Scale") << " name=\"" << any (indices) << "\" scaledata=\""
                   << number() << "\"/>";

        juce::String routes;
        for (int n = pick (14); --n >= 0;)
            routes << route (any (indices), any (sources), any (targets), any (occupied));

        juce::String backRoutes;
        for (int n = pick (14); --n >= 0;)
            backRoutes << backRoute (pick (12) - 1, any (sources), any (targets), any (occupied));

        juce::String params;
        for (int n = pick (130); --n >= 0;)
            params << param (any (ids), number());

        juce::String children;
        children << element (pick (2) == 0 ? "MatrixStates" : "matrixstates", element ("Quant", scales))
                 << element ("Routes", routes) << element ("BackRoutes", backRoutes);
        if (pick (4) != 0)
            children << element ("Parameters", params);

        return wrap (document (children, pick (5) == 0 ? "Other" : "Vellumbra"));
    }

    std::mt19937 rng;
    std::vector<juce::MemoryBlock> seeds;
    std::vector<juce::String> ids;
    juce::MemoryBlock hugeChunk;
};

int iterationsToRun()
{
    // The CI runs a short pass; a longer hunt takes VELLUMBRA_STATE_FUZZ_ITERATIONS.
    if (const auto* env = std::getenv ("VELLUMBRA_STATE_FUZZ_ITERATIONS"))
        return juce::jmax (1, juce::String (env).getIntValue());
    return 300;
}
}

TEST (StateFuzz, HostileChunksNeverCrashNorPoisonTheSoundAndInvalidOnesChangeNothing)
{
    Harness busy;
    busy.makeBusy();

    std::vector<juce::MemoryBlock> valid {
        { VellumbraData::init_vlpre, (size_t) VellumbraData::init_vlpreSize },
        busy.save(),
        wrap (document (element ("MatrixStates", element ("Quant", scale (0, 0x5ad) + scale (7, 0x91)))
                        + element ("Routes", route ("1", "LFO 1", "Filter Cutoff") + route ("4", "Random 2", "Osc 2 Pitch")
                                                 + route ("9", "Sequencer", "Delay Time"))
                        + element ("BackRoutes", fixedBackRoutes())))
    };

    std::vector<juce::String> parameterIds;
    for (const auto& [id, value] : busy.allValues())
        parameterIds.push_back (id);

    ChunkMaker maker (0x5eed1e55u, std::move (valid), std::move (parameterIds));
    const int iterations = iterationsToRun();

    Harness h (256);
    h.makeBusy();

    int states = 0, poisonedSound = 0, changedByInvalid = 0, undecodableSaves = 0, unstableSaves = 0;
    std::vector<juce::String> notes;

    SmallStackThread::execute ([&] {
        for (int i = 0; i < iterations; ++i)
        {
            const auto chunk = maker.next();
            const bool isState = StateChunk::decode (chunk.getData(), chunk.getSize()) != nullptr;
            const auto before = h.save();

            h.load (chunk);

            if (! h.rendersFinite (3))
            {
                ++poisonedSound;
                notes.push_back ("non-finite sound after chunk " + juce::String (i));
            }

            const auto after = h.save();
            if (! isState)
            {
                if (after != before)
                {
                    ++changedByInvalid;
                    notes.push_back ("invalid chunk " + juce::String (i) + " changed the state");
                }
                continue;
            }

            ++states;

            // What was saved after any load must load back to itself.
            auto saved = StateChunk::decode (after.getData(), after.getSize());
            if (saved == nullptr)
            {
                ++undecodableSaves;
                notes.push_back ("state saved after chunk " + juce::String (i) + " does not decode");
                continue;
            }

            h.load (after);
            if (h.save() != after)
            {
                ++unstableSaves;
                notes.push_back ("state saved after chunk " + juce::String (i) + " does not reload to itself");
            }
        }
    });

    // The mix must keep both kinds coming, or half of the checks above check nothing.
    EXPECT_GT (states, iterations / 5);
    EXPECT_GT (iterations - states, iterations / 5);

    EXPECT_EQ (poisonedSound, 0);
    EXPECT_EQ (changedByInvalid, 0);
    EXPECT_EQ (undecodableSaves, 0);
    EXPECT_EQ (unstableSaves, 0);
    for (size_t n = 0; n < juce::jmin ((size_t) 10, notes.size()); ++n)
        ADD_FAILURE() << notes[n];
}

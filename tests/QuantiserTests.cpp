/*
 * Tests the quantiser's path from "Midi Pitch" to its output: the input note is mapped into the
 * window set by From and Range, the mapped note is held until the input note changes, and the held
 * note is snapped to a degree of the current scale and root. QuantBench runs that path one sample
 * at a time by writing the target directly, while the last test lets a whole matrix feed the
 * output back. Other tests cover the cells published by completeBlock and the saving and restoring
 * of the twelve user scales.
 */
#include <gtest/gtest.h>

#include "MatrixHost.h"
#include "ModMatrixAccess.h"
#include "modulation/Quantiser.h"

#include <memory>
#include <vector>

namespace
{
// The info index given to the quantiser, and so the display cell in which its results are looked
// up.
constexpr int quantPartIndex = 5;

/** One quantiser setting and input. The input note K reaches the quantiser through "Midi Pitch",
    as the note source's back route leaves it; From = M and Range = 0 map any K onto note M. */
struct Setting
{
    float scale = 0.0f; // "Scale": 0 "Major Pentatonic", 0.03 "Minor Pentatonic", 0.10 "Major",
                        // 0.40 "Iwato", 0.57 "Whole Tone", 1 "Chromatic"; in user mode 0.3 is user scale 3
    float userMode = 0.0f;
    // Bit n stands for the degree n semitones above the root. 0 is a valid, empty mask, so -1 has
    // to mean "leave the user scales alone".
    int userMask = -1; // stored in every user scale when not -1
    int root = 0;
    float from = 36.0f;
    float range = 24.0f;
    int input = 0;
};

struct QuantBench
{
    std::unique_ptr<Quantiser> make()
    {
        return std::make_unique<Quantiser> ("Quant", 1, &rig.matrix, quantPartIndex);
    }

    // Writes the mask into all twelve user scales, so a test need not care which one the scale
    // value picks. A test that wants one scale to differ must store it after this call.
    void apply (const Setting& s, Quantiser& q)
    {
        rig.set (SCALE, s.scale);
        rig.set (QUANT_USER_MODE, s.userMode);
        rig.set (ROOT_NOTE, (float) s.root);
        rig.set (QUANT_FROM, s.from);
        rig.set (QUANT_RANGE, s.range);

        if (s.userMask != -1)
            for (auto& mask : q.userScales)
                mask.store (s.userMask);
    }

    /** Puts note K into "Midi Pitch" and runs one sample; returns the output as a note number. */
    float run (Quantiser& q, int input)
    {
        // The half puts the value midway between two notes, so scaling by 127 and truncating gives
        // K even with float rounding. For K = 64 the target holds 64.5 / 127.
        rig.target (MIDI_PITCH).value = ((float) input + 0.5f) / 127.0f;
        q.processSample();
        return q.output * 127.0f;
    }

    /** A fresh quantiser, so that no earlier input holds the mapped note. */
    float quantiseOnce (const Setting& s)
    {
        auto q = make();
        apply (s, *q);
        return run (*q, s.input);
    }

    MatrixHost rig;
};

// With a range of 0 the window is a single note, so the row's own input no longer matters.
Setting mappedTo (Setting s, int note)
{
    s.from = (float) note;
    s.range = 0.0f;
    return s;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::XmlDocument::parse (text);
}

std::vector<int> userMasks (const Quantiser& q)
{
    std::vector<int> masks;
    for (const auto& mask : q.userScales)
        masks.push_back (mask.load());
    return masks;
}
} // namespace

TEST (Quantiser, SnapsMappedNotesToTheNearestDegreeForEachScaleAndRoot)
{
    struct Row
    {
        const char* label;
        Setting setting;
        int scaleIndex;
        int firstMapped;
        std::vector<int> expected;
    };
    // Expected notes start at firstMapped and go up by semitones. A note below the root can also
    // reach the top degree an octave down: in g major, c 36 is seven from the root at 43 but six
    // from the f# at 42, so 42 wins. Equal distances go to the lower bit: in "iwato e", 67 lies
    // two from both 65 (bit 1) and 69 (bit 5) and becomes 65.
    const Row rows[] = {
        { "major pentatonic c: c# ties between c and d, the lower bit wins", { 0.0f }, 0, 37, { 36 } },
        { "major c", { 0.10f }, 4, 36, { 36, 36, 38, 38, 40, 41, 41, 43, 43, 45, 45, 47 } },
        { "major g: c to f# go to the f# of their own octave", { 0.10f, 0.0f, -1, 7 }, 4, 36, { 42, 42, 42, 42, 42, 42, 42, 43, 43, 45, 45, 47 } },
        { "minor pentatonic a: degrees sit above the root, unfolded", { 0.03f, 0.0f, -1, 9 }, 1, 48, { 55, 55, 55, 55, 55, 55, 55, 55, 57, 57, 57, 60 } },
        { "whole tone c#", { 0.57f, 0.0f, -1, 1 }, 23, 60, { 61, 61, 61, 63, 63, 65, 65, 67, 67, 69, 69, 71 } },
        { "iwato e", { 0.40f, 0.0f, -1, 4 }, 16, 60, { 62, 62, 62, 64, 64, 65, 65, 65, 69, 69, 70, 70 } },
        { "chromatic f: c to e go to the e below the root", { 1.0f, 0.0f, -1, 5 }, 41, 36, { 40, 40, 40, 40, 40, 41, 42 } },
        { "user root only, c", { 0.0f, 1.0f, 1, 0 }, 0, 48, { 48, 48, 48, 48, 48, 48, 48, 60, 60, 60, 60, 60 } },
        { "user mode at 0.5 counts as on", { 0.0f, 0.5f, 1, 0 }, 0, 50, { 48 } },
        { "user mask 0 gives c whatever the root", { 0.0f, 1.0f, 0, 5 }, 0, 48, { 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48 } }
    };

    QuantBench bench;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);

        for (size_t i = 0; i < row.expected.size(); ++i)
        {
            const auto mapped = row.firstMapped + (int) i;
            // The input is 0 for each mapped note, so a reused quantiser would see no change of
            // input and go on holding the first one.
            auto q = bench.make();
            bench.apply (mappedTo (row.setting, mapped), *q);
            EXPECT_EQ (bench.run (*q, 0), (float) row.expected[i]) << "mapped " << mapped;
            EXPECT_EQ (q->scaleIndex.load(), row.scaleIndex);
        }
    }
}

TEST (Quantiser, UserModePicksTheUserScaleByTheScaleValue)
{
    QuantBench bench;
    auto q = bench.make();
    bench.apply (mappedTo ({ 0.3f, 1.0f, 1, 0 }, 48), *q);
    // Only scale 3 has its degree on e; the others hold the root alone and would give 48. A scale
    // value of 0.3 picks it, as 0.3 * 11 = 3.3.
    q->userScales[3].store (1 << 4);

    EXPECT_EQ (bench.run (*q, 0), 52.0f);
    EXPECT_EQ (q->scaleIndex.load(), 3);
    EXPECT_TRUE (q->userMode.load());
}

TEST (Quantiser, MapsTheInputNoteOntoTheFromRangeWindow)
{
    struct Row
    {
        Setting setting;
        float expected;
    };
    // The chromatic rows (scale 1) show the mapped note unchanged. Input 6 gives 36 + 24 * 6 / 127
    // = 37.1, so 37. With From at 91 the span is 127 - 91 = 36, and input 64 gives 91 + 36 * 64 /
    // 127 = 109.1, so 109.
    const Row rows[] = {
        { { 0.0f, 0.0f, -1, 0, 36, 24, 0 }, 36 }, // defaults
        { { 0.0f, 0.0f, -1, 0, 36, 24, 127 }, 60 },
        { { 0.0f, 0.0f, -1, 0, 36, 24, 64 }, 48 }, // trunc (36 + 24 * 64 / 127)
        { { 1.0f, 0.0f, -1, 0, 36, 24, 6 }, 37 },
        { { 1.0f, 0.0f, -1, 0, 91, 48, 0 }, 91 }, // the span shrinks to 36 so the window ends at 127
        { { 1.0f, 0.0f, -1, 0, 91, 48, 64 }, 109 },
        { { 1.0f, 0.0f, -1, 0, 91, 48, 127 }, 127 },
        { { 1.0f, 0.0f, -1, 0, 0, 48, 127 }, 48 },
        { { 1.0f, 0.0f, -1, 0, 0, 0, 127 }, 0 }
    };

    QuantBench bench;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("from " + juce::String (row.setting.from) + " range " + juce::String (row.setting.range) + " input " + juce::String (row.setting.input));
        EXPECT_EQ (bench.quantiseOnce (row.setting), row.expected);
    }
}

TEST (Quantiser, HoldsTheMappedNoteUntilTheInputNoteChanges)
{
    QuantBench bench;
    auto q = bench.make();
    bench.apply ({ 1.0f }, *q);

    EXPECT_EQ (bench.run (*q, 64), 48.0f);

    // The window now maps every input to 50, but the input note is still 64, so the old mapping
    // stays.
    bench.rig.set (QUANT_FROM, 50.0f);
    bench.rig.set (QUANT_RANGE, 0.0f);
    EXPECT_EQ (bench.run (*q, 64), 48.0f);

    bench.rig.set (ROOT_NOTE, 2.0f);
    bench.rig.set (SCALE, 0.10f);
    // The held 48 is snapped again in d major, where c# 49 is one semitone away and the root d 50
    // is two.
    EXPECT_EQ (bench.run (*q, 64), 49.0f) << "scale and root still apply to the held note";

    bench.rig.set (SCALE, 1.0f);
    // A new input note ends the hold, and the window set earlier takes effect at last.
    EXPECT_EQ (bench.run (*q, 65), 50.0f);
}

TEST (Quantiser, QuantisedNoteStaysWithinMidiNoteRange)
{
    struct Row
    {
        const char* label;
        Setting setting;
        float expected;
    };
    // Snapping can leave 0 to 127, and the result then moves by a whole octave, which keeps its
    // pitch class; clamping would give a note outside the scale. For the first row, 127 is three
    // from a# 130 and four from b 131, so 130 is chosen and becomes 118. Input 103 maps to 91 + 36
    // * 103 / 127 = 120.2, so 120, whose nearest b is 119.
    const Row rows[] = {
        { "major b at 127: a# 130 drops an octave", { 0.10f, 0.0f, -1, 11, 91, 36, 127 }, 118 },
        { "root only b at 127: b 131 drops an octave", { 0.0f, 1.0f, 1, 11, 91, 36, 127 }, 119 },
        { "root only b at 120 stays", { 0.0f, 1.0f, 1, 11, 91, 36, 103 }, 119 },
        { "only b above c at 0: b -1 rises an octave", { 0.0f, 1.0f, 1 << 11, 0, 0, 0, 0 }, 11 },
        { "only b above c at 1", { 0.0f, 1.0f, 1 << 11, 0, 1, 0, 0 }, 11 },
        { "only b above c at 5 stays", { 0.0f, 1.0f, 1 << 11, 0, 5, 0, 0 }, 11 }
    };

    QuantBench bench;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        EXPECT_EQ (bench.quantiseOnce (row.setting), row.expected);
    }
}

TEST (Quantiser, DisplayCellsCarryTheNoteAndTheMaskOfTheCurrentScaleValue)
{
    QuantBench bench;
    auto q = bench.make();
    bench.apply ({}, *q);
    auto& matrix = bench.rig.matrix;

    bench.run (*q, 64);
    q->completeBlock();
    EXPECT_EQ (matrix.getDisplay().getInfoValue (quantPartIndex), 480000);
    // Both cells are scaled by 10000. 661 has bits 0, 2, 4, 7 and 9 set, the major pentatonic
    // degrees.
    EXPECT_EQ (matrix.getDisplay().getInfoExtra (quantPartIndex), 661 * 10000);

    bench.rig.set (SCALE, 1.0f);
    q->completeBlock();
    EXPECT_EQ (matrix.getDisplay().getInfoValue (quantPartIndex), 480000);
    EXPECT_EQ (matrix.getDisplay().getInfoExtra (quantPartIndex), 4095 * 10000) << "the mask follows the scale value before the next sample";

    bench.rig.set (QUANT_USER_MODE, 1.0f);
    // The scale value is still 1, which picks the last user scale, index 11. 2741 sets bits 0, 2,
    // 4, 5, 7, 9 and 11.
    q->userScales[11].store (2741);
    q->completeBlock();
    EXPECT_EQ (matrix.getDisplay().getInfoExtra (quantPartIndex), 4095 * 10000) << "user mode counts from the last sample";

    bench.run (*q, 64);
    q->completeBlock();
    EXPECT_EQ (matrix.getDisplay().getInfoExtra (quantPartIndex), 2741 * 10000);
}

// The key board asks for the scale on the message thread while no block of this session has been
// published, though blocks may have run before and may start at any moment: it reads the
// parameters as they stand, never the reading a block took at its start.
TEST (Quantiser, ScaleFromParametersSeesWritesMadeSinceTheLastBlockStarted)
{
    QuantBench bench;
    auto q = bench.make();
    bench.apply ({}, *q);
    // The scale value 0.7 set below picks this one, as 0.7 * 11 = 7.7 truncates to 7. Its mask
    // differs from the root-only default, so the wrong scale would show.
    q->userScales[7].store (1 | (1 << 3));
    TempoClock clock;
    // Starts a block and runs a sample with the old settings, so that an answer from the block's
    // reading would show as user mode off and index 0.
    q->prepareBlock (clock, 256);
    bench.run (*q, 64);

    bench.rig.set (QUANT_USER_MODE, 1.0f);
    bench.rig.set (SCALE, 0.7f);
    const auto choice = q->scaleFromParameters();

    EXPECT_TRUE (choice.user);
    EXPECT_EQ (choice.index, 7);
    EXPECT_EQ (choice.mask, 1 | (1 << 3));
}

TEST (Quantiser, FreshStateHoldsTwelveRootOnlyUserScales)
{
    QuantBench bench;
    auto q = bench.make();
    const auto state = q->getState();

    EXPECT_EQ (state.getType().toString(), "Quant");
    ASSERT_EQ (state.getNumChildren(), 12);

    for (int k = 0; k < 12; ++k)
    {
        const auto child = state.getChild (k);
        EXPECT_EQ (child.getType().toString(), "Scale");
        EXPECT_EQ (child.getProperty ("name").toString(), juce::String (k));
        // Mask 1 is bit 0 alone, the root.
        EXPECT_EQ ((int) child.getProperty ("scaledata"), 1);
    }
}

TEST (Quantiser, StateRoundTripRestoresEveryUserScale)
{
    // No mask appears twice, so two scales swapped on the way would be noticed. The list includes
    // the empty mask 0 and the full mask 4095.
    const std::vector<int> masks { 0, 1, 4095, 2741, 2048, 661, 3, 1365, 1 << 11 | 1, 585, 7, 2477 };

    QuantBench bench;
    auto saved = bench.make();
    for (size_t k = 0; k < masks.size(); ++k)
        saved->userScales[k].store (masks[k]);

    // Through the same text a saved state carries.
    const auto text = saved->getState().createXml()->toString();
    auto element = parse (text);
    ASSERT_NE (element, nullptr);

    auto restored = bench.make();
    restored->setState (element.get());
    EXPECT_EQ (userMasks (*restored), masks);
    // Taking the state must leave the source quantiser's own scales as they were.
    EXPECT_EQ (userMasks (*saved), masks);
}

TEST (Quantiser, SetStateReadsScaleChildrenAndSkipsTheRest)
{
    struct Row
    {
        const char* child;
        int index;
        int mask;
    }; // index -1: nothing changes
    // The tag matches in any case, but attribute names do not: "Name" counts as missing. A missing
    // or non-numeric name reads as 0, and a missing scaledata as an empty mask. 4294967299 is 2^32
    // + 3 and would become 3 if cut to 32 bits; the row demands that it change nothing.
    const Row rows[] = {
        { R"(<scale name="3" scaledata="77"/>)", 3, 77 },
        { R"(<SCALE name=" +4" scaledata=" 9"/>)", 4, 9 },
        { R"(<Scale name="5abc" scaledata="12xyz"/>)", 5, 12 },
        { R"(<Scale scaledata="6"/>)", 0, 6 },
        { R"(<Scale name="x" scaledata="6"/>)", 0, 6 },
        { R"(<Scale name="7"/>)", 7, 0 },
        { R"(<Scale name="12" scaledata="5"/>)", -1, 0 },
        { R"(<Scale name="-1" scaledata="5"/>)", -1, 0 },
        { R"(<Scale name="4294967299" scaledata="5"/>)", -1, 0 },
        { R"(<Scale Name="2" scaledata="5"/>)", 0, 5 },
        { R"(<Note name="2" scaledata="5"/>)", -1, 0 }
    };

    QuantBench bench;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.child);
        auto q = bench.make();
        auto element = parse (juce::String ("<Quant>") + row.child + "</Quant>");
        ASSERT_NE (element, nullptr);
        q->setState (element.get());

        // The other scales must keep the root-only mask 1 that a fresh quantiser holds.
        std::vector<int> expected (12, 1);
        if (row.index >= 0)
            expected[(size_t) row.index] = row.mask;

        EXPECT_EQ (userMasks (*q), expected);
    }
}

TEST (Quantiser, RestoredScaleDataKeepsOnlyTheTwelvePitchClassBits)
{
    struct Row
    {
        const char* scaledata;
        int mask;
    };
    // Each mask is the low twelve bits of the number: 69905 is 0x11111, which leaves 0x111 = 273,
    // and -1 has all bits set, which leaves 4095. The overlong number wraps while it is parsed,
    // but wrapping keeps the low bits, so 3125 is still its true remainder modulo 4096.
    const Row rows[] = {
        { "4096", 0 },
        { "4097", 1 },
        { "8191", 4095 },
        { "69905", 273 },
        { "-1", 4095 },
        { "-4096", 0 },
        { "123456789012345678901", 3125 },
        { "2741", 2741 }
    };

    QuantBench bench;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.scaledata);
        auto q = bench.make();
        auto element = parse (juce::String (R"(<Quant><Scale name="6" scaledata=")") + row.scaledata + R"("/></Quant>)");
        q->setState (element.get());
        EXPECT_EQ (q->userScales[6].load(), row.mask);
    }

    // Kept, bit 12 of 4112 would make c an octave up the top degree of an "e only" scale and
    // pull c down to itself instead of up to e.
    auto q = bench.make();
    auto element = parse (R"(<Quant><Scale name="0" scaledata="4112"/></Quant>)");
    q->setState (element.get());
    // The mask of -1 keeps apply from overwriting the scale just restored.
    bench.apply (mappedTo ({ 0.0f, 1.0f, -1, 0 }, 48), *q);
    EXPECT_EQ (bench.run (*q, 0), 52.0f);

    q->completeBlock();
    // 4112 is 4096 + 16, so only bit 4 is left, and the display gets the reduced mask too.
    EXPECT_EQ (bench.rig.matrix.getDisplay().getInfoExtra (quantPartIndex), 16 * 10000);
}

namespace
{
/** A note source whose output never moves. */
class HeldNote : public ModulationSource
{
public:
    // Sets the output once; the class has no processing of its own that would change it.
    HeldNote (ModMatrix* owner, float value) : ModulationSource ("Held Note", owner, -1) { output = value; }
    bool isNoteSource() const override { return true; }
};
} // namespace

TEST (Quantiser, PitchChainAddsTheNoteSourceToThePreviousQuantisedNote)
{
    struct Row
    {
        float noteOutput;
        std::vector<float> notes;
    };
    // Each note is the window mapping of the previous note plus the note output times 127,
    // starting from no previous note. At 0.25 that adds 31.75: the first input is 31, giving 36 +
    // 24 * 31 / 127 = 41.9, so 41; then 41 + 31.75 gives input 72 and note 49, then 80 and 51,
    // where it settles. At 1.0 the input is already at the top, so the note stays at 60.
    const Row rows[] = {
        { 0.0f, { 36, 42, 43, 44, 44, 44 } },
        { 0.25f, { 41, 49, 51, 51, 51 } },
        { 0.5f, { 47, 56, 58, 58, 58 } },
        { 1.0f, { 60, 60, 60 } }
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("note output " + juce::String (row.noteOutput));
        // Each row needs its own matrix, because the previous quantised note is part of what is
        // tested.
        MatrixHost rig;
        rig.set (SCALE, 1.0f);
        rig.set (QUANT_FROM, 36.0f);
        rig.set (QUANT_RANGE, 24.0f);

        rig.matrix.addSource (std::make_unique<Quantiser> ("Quant", 1, &rig.matrix, quantPartIndex));
        rig.matrix.addSource (std::make_unique<HeldNote> (&rig.matrix, row.noteOutput));
        rig.matrix.routeBackModulation ("Quant", MIDI_PITCH.getParamID());
        rig.matrix.routeBackModulation ("Held Note", MIDI_PITCH.getParamID());

        const auto numSamples = (int) row.notes.size();
        // The block is exactly as long as the list of expected notes, so the loop below processes
        // one full block between beginBlock and endBlock.
        rig.matrix.prepareToPlay (44100.0, numSamples);
        TempoClock clock;
        rig.matrix.beginBlock (clock, numSamples);

        const auto pitch = rig.matrix.getModulatedParameterGetter (MIDI_PITCH.getParamID());
        std::vector<float> notes;
        for (int i = 0; i < numSamples; ++i)
        {
            ModMatrixTestAccess::processSample (rig.matrix);
            // Read after each sample, since the chain moves on by one step per sample and the
            // values in between would otherwise be lost.
            notes.push_back (pitch());
        }

        rig.matrix.endBlock();
        EXPECT_EQ (notes, row.notes);
    }
}

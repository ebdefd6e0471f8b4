#pragma once

#include "modulation/ModulationSource.h"
#include "modulation/TargetParameterInfo.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** The "Quant" module's source: snaps the pitch in "Midi Pitch" to a scale.

    Each sample it reads "Midi Pitch" as a note number, maps it onto the window that "Quant From"
    and "Quant Range" set, moves it to the nearest degree of the scale in use relative to "Root
    Note", and outputs that note divided by 127; the matrix runs it last and writes the output
    back into "Midi Pitch". The scale is one of the named scales or, in user mode, one of twelve
    user scales that the key board edits and the saved state keeps.

    The user scales are the only fields shared across threads: each access is a single atomic
    operation on one mask. Everything else belongs to the audio thread.
*/
class Quantiser : public ModulationSource
{
public:
    Quantiser (juce::String name, int number, ModMatrix* matrix, int infoIndex);
    ~Quantiser() override;

    /** The engine starts or stops running blocks: until the next block completes, nothing that
        the engine published describes this session. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    /** Takes the block's readings of the five settings, and the mask they choose. */
    void prepareBlock (TempoClock&, int) override;
    void processSample() override;
    void completeBlock() override;
    bool isQuantiser() const override { return true; }
    bool hasState() const override { return true; }

    /** Twelve "Scale" children under a tree named after the source, one per user scale. */
    juce::ValueTree getState() override;

    /** Restores the user scales from the "Scale" children of a saved element. */
    void setState (juce::XmlElement* element) override;

    /** The degree nearest pitch class `pitchClass`, as an offset from the C of its octave (it may
        lie below 0 or above 11): the scale's degrees sit at `root` + bit, unreduced, plus its top
        degree an octave down and its bottom degree an octave up. Ties go to the lower bit. */
    static int nearestDegree (int mask, int root, int pitchClass) noexcept;

    /** A scale as the quantiser picks it: a user scale or a named one, its index and its mask. */
    struct ScaleChoice
    {
        bool user = false;
        int index = 0;
        int mask = 0;
    };

    /** The scale that "User Mode" and "Scale" choose at this moment, picked as every sample picks
        it. Reads only atomics, so the message thread may ask while no block runs. */
    ScaleChoice scaleFromParameters() const noexcept;

    /** The masks of the named scales, in table order. */
    std::vector<int> scaleMasks;

    /** The user scales' masks (bit k: k semitones above the root); 1 at construction. */
    std::array<std::atomic<int>, 12> userScales;

    /** Mask in use since the last sample. */
    int currentMask = 0;

    /** Index of the scale in use, named or user. Read by the key board on the message thread. */
    std::atomic<int> scaleIndex { 0 };

    /** User mode was on at the last sample. Read by the key board on the message thread. */
    std::atomic<bool> userMode { false };

    /** Counts the blocks whose display values have been published: the key board tells from it
        whether the engine has run since it opened. */
    std::atomic<std::uint32_t> blocksPublished { 0 };

    /** A block has completed since the engine was last prepared, and it has not been released
        since: the engine's mode, index and display values are current. False while the audio
        device is closed or switched off, when they keep what the last block left. */
    std::atomic<bool> running { false };

private:
    // Inline readers that take an unmodulated value once per block.
    TargetReader rootGetter;
    TargetReader userModeGetter;
    TargetReader scaleGetter;
    TargetReader fromGetter;
    TargetReader rangeGetter;
    TargetReader pitchGetter;

    // The six readings of one sample, in reading order.
    struct Inputs
    {
        float userMode, scale, root, from, range, pitch;
    };

    // The readings of the last sample that worked the output out.
    bool inputsMemoValid = false;
    Inputs lastInputs {};

    // While no slot moves the five settings, they and the mask are taken at block start (a user
    // scale edited on the key board lands there too), and from the first sample of the block on
    // only a new input note can change the output.
    bool settingsMove = true;
    bool blockSettingsSeen = false;
    // In a block in which the settings hold and the pitch reader reads the stored value of "Midi
    // Pitch" as a note, blockPitchValue is that value; pitchValue points to it too once a sample
    // of the block has followed it. The note is a function of the value's bits, so while they
    // repeat lastPitchBits the sample has nothing to do.
    const TargetParameterInfo* pitchHolder = nullptr;
    const std::atomic<float>* blockPitchValue = nullptr;
    const std::atomic<float>* pitchValue = nullptr;
    std::uint32_t lastPitchBits = 0;
    Inputs blockInputs {};
    int blockMask = 0;

    float lastInput = -1.0f;
    int root = 0;
    float from = 0.0f;
    float span = 0.0f;
    float lastNote = 0.0f;

    // The note last worked out from (mapped note, mask, root): the degree search is a pure
    // function of the three, which stand still for long stretches, so it runs only when one moves.
    bool noteMemoValid = false;
    int memoMapped = 0, memoMask = 0, memoRoot = 0, memoNote = 0;

    void processNewPitch() noexcept;
    void follow (const Inputs& in, int mask) noexcept;
    int quantise (int mapped) noexcept;
    int scaleIndexFor (bool user, float scaleValue) const noexcept;
    int maskFor (bool user, float scaleValue) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quantiser)
};

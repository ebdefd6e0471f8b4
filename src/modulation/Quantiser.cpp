#include "modulation/Quantiser.h"

#include "parameters/params.h"
#include "modulation/ModMatrix.h"
#include "modulation/Scale.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int numUserScales = 12;
constexpr int maskBits = 0xfff;

// The saved text may be anything a user or an older build wrote. Reads the integer at the
// start of `text` (leading blanks and a sign allowed, 0 when there is none) and keeps only
// bits 0 to 11 of its two's complement, taken modulo 4096 digit by digit so that no length
// of text can overflow.
int parseMaskBits (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    int bits = 0;
    while (p.isDigit())
        bits = (bits * 10 + (int) (p.getAndAdvance() - '0')) & maskBits;

    return negative ? (-bits) & maskBits : bits;
}

// Same reading rule as above for a user-scale number; any value beyond an int's reach is
// held at -1 so that it is ignored like every other number outside 0..11.
int parseIndex (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = value * 10 + (juce::int64) (p.getAndAdvance() - '0');
        if (value > numUserScales)
            return -1;
    }

    return negative ? (int) -value : (int) value;
}
}

Quantiser::Quantiser (juce::String sourceName, int /*number*/, ModMatrix* owner, int displayIndex)
    : ModulationSource (std::move (sourceName), owner, displayIndex)
{
    for (const auto& scale : scales_init_list)
        scaleMasks.push_back (scale.mask);

    for (auto& userScale : userScales)
        userScale.store (1);

    // One instance only: its identifiers carry no number.
    rootGetter = matrix->getModulatedParameterGetter (ROOT_NOTE.getParamID());
    userModeGetter = matrix->getModulatedParameterGetter (QUANT_USER_MODE.getParamID());
    scaleGetter = matrix->getModulatedParameterGetter (SCALE.getParamID());
    fromGetter = matrix->getModulatedParameterGetter (QUANT_FROM.getParamID());
    rangeGetter = matrix->getModulatedParameterGetter (QUANT_RANGE.getParamID());
    pitchGetter = matrix->getModulatedParameterGetter (MIDI_PITCH.getParamID());
    pitchHolder = matrix->getTarget (MIDI_PITCH.getParamID());
}

Quantiser::~Quantiser() = default;

int Quantiser::scaleIndexFor (bool user, float scaleValue) const noexcept
{
    // Modulated values stay within 0..1; the limits only guard the arrays.
    const auto last = user ? numUserScales - 1 : (int) scaleMasks.size() - 1;
    return juce::jlimit (0, last, (int) (scaleValue * (float) last));
}

int Quantiser::maskFor (bool user, float scaleValue) const noexcept
{
    const auto index = (size_t) scaleIndexFor (user, scaleValue);
    return user ? userScales[index].load() : scaleMasks[index];
}

Quantiser::ScaleChoice Quantiser::scaleFromParameters() const noexcept
{
    const bool user = (userModeGetter.live() != 0.0f);
    const auto scaleValue = scaleGetter.live();
    return { user, scaleIndexFor (user, scaleValue), maskFor (user, scaleValue) };
}

int Quantiser::nearestDegree (int mask, int rootNote, int pitchClass) noexcept
{
    if (mask <= 0)
        return 0;

    int nearest = 0;
    int nearestDistance = 100;
    int lowestBit = -1;
    int highestBit = -1;

    for (int bit = 0; (mask >> bit) != 0; ++bit)
    {
        if (((mask >> bit) & 1) == 0)
            continue;

        const auto candidate = rootNote + bit;
        const auto distance = std::abs (pitchClass - candidate);

        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearest = candidate;
        }

        if (lowestBit < 0)
            lowestBit = bit;

        highestBit = bit;
    }

    const auto octaveDown = rootNote + highestBit - 12;
    const auto downDistance = std::abs (octaveDown - pitchClass);
    const auto octaveUp = rootNote + lowestBit + 12;

    auto degree = nearest;
    if (downDistance < nearestDistance)
        degree = octaveDown;
    if (std::abs (octaveUp - pitchClass) < std::min (downDistance, nearestDistance))
        degree = octaveUp;

    return degree;
}

void Quantiser::prepareBlock (TempoClock&, int)
{
    for (auto* reader : { &userModeGetter, &scaleGetter, &rootGetter, &fromGetter, &rangeGetter, &pitchGetter })
        reader->beginBlock();

    settingsMove = userModeGetter.isModulated() || scaleGetter.isModulated() || rootGetter.isModulated()
                   || fromGetter.isModulated() || rangeGetter.isModulated();

    // The pitch reader reads a pseudo target's stored value while a slot holds the target.
    const bool pitchIsValue = pitchGetter.isModulated() && pitchHolder != nullptr && pitchHolder->parameter == nullptr;
    blockPitchValue = ! settingsMove && pitchIsValue ? &pitchHolder->value : nullptr;
    pitchValue = nullptr;

    if (settingsMove)
        return;

    blockInputs = { userModeGetter(), scaleGetter(), rootGetter(), fromGetter(), rangeGetter(), 0.0f };
    blockMask = maskFor (blockInputs.userMode != 0.0f, blockInputs.scale);
    blockSettingsSeen = false;
}

void Quantiser::processSample()
{
    if (pitchValue != nullptr)
    {
        const auto value = pitchValue->load (std::memory_order_relaxed);
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);

        // The same bits give the same note, which an earlier sample of the block has followed.
        if (bits == lastPitchBits)
            return;
    }

    processNewPitch();
}

void Quantiser::processNewPitch() noexcept
{
    if (! settingsMove)
    {
        if (blockPitchValue != nullptr)
        {
            const auto value = blockPitchValue->load (std::memory_order_relaxed);
            std::memcpy (&lastPitchBits, &value, sizeof lastPitchBits);
            pitchValue = blockPitchValue;
        }

        const auto pitch = pitchGetter();

        // After the block's first sample the settings are the ones already followed.
        if (blockSettingsSeen && std::memcmp (&pitch, &lastInputs.pitch, sizeof pitch) == 0)
            return;

        auto in = blockInputs;
        in.pitch = pitch;
        blockSettingsSeen = true;
        follow (in, blockMask);
        return;
    }

    const Inputs in { userModeGetter(), scaleGetter(), rootGetter(), fromGetter(), rangeGetter(), pitchGetter() };

    // The user scales may change at any moment from the message thread, so while the settings
    // move the mask is looked up in every sample.
    follow (in, maskFor (in.userMode != 0.0f, in.scale));
}

void Quantiser::follow (const Inputs& in, int mask) noexcept
{
    const bool user = (in.userMode != 0.0f);

    // With the same inputs as in the sample before, every step below repeats itself: the note
    // mapping in particular leaves lastInput where a repeat would find it. The inputs are
    // compared by their bits, so the output is the one already held.
    if (inputsMemoValid && mask == currentMask && std::memcmp (&in, &lastInputs, sizeof in) == 0)
        return;

    inputsMemoValid = true;
    lastInputs = in;

    userMode.store (user, std::memory_order_relaxed);
    root = (int) in.root;
    scaleIndex.store (scaleIndexFor (user, in.scale), std::memory_order_relaxed);
    currentMask = mask;

    from = in.from;
    span = std::min (127.0f - from, in.range);

    const auto input = in.pitch;

    // From and Range alone do not move the note: only a new input note is mapped again.
    if (std::abs (input - lastInput) > 0.0001f)
    {
        lastInput = input;
        lastNote = std::trunc (((span + from) - from) * input / 127.0f + from);
    }

    output = (float) quantise ((int) lastNote) / 127.0f;
}

int Quantiser::quantise (int mapped) noexcept
{
    if (noteMemoValid && mapped == memoMapped && currentMask == memoMask && root == memoRoot)
        return memoNote;

    const auto pitchClass = mapped % 12;
    auto note = mapped - pitchClass + nearestDegree (currentMask, root, pitchClass);

    // The degree search may land up to two octaves past either end of the note range; moving by
    // whole octaves keeps the note a MIDI note number without leaving the scale.
    while (note > 127)
        note -= 12;
    while (note < 0)
        note += 12;

    noteMemoValid = true;
    memoMapped = mapped;
    memoMask = currentMask;
    memoRoot = root;
    memoNote = note;
    return note;
}

void Quantiser::prepareToPlay (double newSampleRate, int blockSize)
{
    ModulationSource::prepareToPlay (newSampleRate, blockSize);
    running.store (false, std::memory_order_release);
}

void Quantiser::releaseResources()
{
    running.store (false, std::memory_order_release);
}

void Quantiser::completeBlock()
{
    if (infoIndex == -1)
        return;

    matrix->getDisplay().setInfoValue (infoIndex, (int) (output * 127.0f * 10000.0f));
    matrix->getDisplay().setInfoExtra (infoIndex, maskFor (userMode.load (std::memory_order_relaxed), scaleGetter()) * 10000);
    blocksPublished.fetch_add (1, std::memory_order_release);
    running.store (true, std::memory_order_release);
}

juce::ValueTree Quantiser::getState()
{
    // Element and attribute names are part of the saved state and must never change.
    juce::ValueTree state { juce::Identifier (name) };

    for (int k = 0; k < numUserScales; ++k)
    {
        juce::ValueTree scale { "Scale" };
        scale.setProperty ("name", juce::String (k), nullptr);
        scale.setProperty ("scaledata", userScales[(size_t) k].load(), nullptr);
        state.appendChild (scale, nullptr);
    }

    return state;
}

void Quantiser::setState (juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    for (auto* child : element->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Scale"))
            continue;

        const auto index = parseIndex (child->getStringAttribute ("name"));
        const auto mask = parseMaskBits (child->getStringAttribute ("scaledata"));

        if (index >= 0 && index < numUserScales)
            userScales[(size_t) index].store (mask);
    }
}

#include "engine/PluginProcessor.h"

#include "engine/StateChunk.h"
#include "parameters/ModuleNames.h"
#include "parameters/params.h"
#include "modulation/Rates.h"

namespace
{
// What the engine accepts from a host. Every value is held to these before it is used: the clock,
// the step grids and the effects' buffers are sized from them, and a step of more samples than a
// 64-bit count holds (a tempo of 1e-15) left the clock searching for its step for ever.
constexpr double lowestTempo = 1.0, highestTempo = 1000.0;
constexpr int mostBeatsPerBar = 128;
// About 740 years at 48 kHz: far beyond any session, and far inside what the step grids' 64-bit
// sums and their conversions through double hold.
constexpr juce::int64 farthestPosition = juce::int64 (1) << 50;
constexpr double lowestSampleRate = 100.0, highestSampleRate = 768000.0, fallbackSampleRate = 44100.0;
// A longer block is rendered in pieces of this size; the buffers are never sized beyond it.
constexpr int largestPreparedBlock = 32768;

juce::int64 boundedPosition (juce::int64 p) { return juce::jlimit (-farthestPosition, farthestPosition, p); }
}

VellumbraAudioProcessor::VellumbraAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", getParameterLayout()),
      partManager (&matrix),
      engine (matrix)
{
    messageThreadHold.reset();

    addTargets (matrix, parameters);

    partManager.getState = [this] (juce::MemoryBlock& block) { getStateInformation (block); };
    partManager.setState = [this] (const void* data, int size) { setStateInformation (data, size); };

    configureParts (partManager);

    partManager.addBackRouting (MODULE_QUANT, MIDI_PITCH.getParamID());
    partManager.addBackRouting (MODULE_CLOCK, TRIGGERS.getParamID());
    partManager.addBackRouting (MODULE_ACCENT, ACCENT_MOD.getParamID());
    partManager.addBackRouting (MODULE_AMP_ENVELOPE, AMP_ENV_LEVEL.getParamID());
    partManager.addBackRouting (MODULE_QUILLET, MIDI_PITCH.getParamID());

    clockRateGetter = matrix.getModulatedParameterGetter (CLOCK_RATE_1.getParamID());
}

VellumbraAudioProcessor::~VellumbraAudioProcessor() = default;

std::unique_ptr<juce::MessageManagerLock> VellumbraAudioProcessor::holdMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return {};
    return std::make_unique<juce::MessageManagerLock>();
}

void VellumbraAudioProcessor::addTargets (ModMatrix& matrix, juce::AudioProcessorValueTreeState& tree)
{
    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            matrix.addParameterTarget (ranged, getParamGroup (ranged->getParameterID()));

    matrix.addPseudoParameter (MIDI_PITCH.getParamID(), false, "MIDI_bslt");
    matrix.addPseudoParameter (TRIGGERS.getParamID(), false, "Trigger_bslt");
    matrix.addPseudoParameter (ACCENT_MOD.getParamID(), true, "AccMod_bslt");
    matrix.addPseudoParameter (AMP_ENV_LEVEL.getParamID(), true, "AmpEnvLev_bslt");
}

//==============================================================================
void VellumbraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A restore applying its routes directly finishes before the matrix is prepared under it.
    const juce::ScopedLock sl (handOverLock);
    blocksMayRun = true;

    const auto preparedSize = juce::jlimit (1, largestPreparedBlock, maximumExpectedSamplesPerBlock);

    // A rate that is not a finite positive number says nothing; any other is held to what the
    // delay line, the reverb's buffers and the clock's step lengths are made for.
    sampleRate = std::isfinite (sampleRate) && sampleRate > 0.0 ? juce::jlimit (lowestSampleRate, highestSampleRate, sampleRate)
                                                                : fallbackSampleRate;

    tempoClock.sampleRate = (float) sampleRate;
    tempoClock.samplesPerBeat = (60.0f / tempoClock.bpm) * tempoClock.sampleRate;
    tempoClock.beatsPerSample = 1.0f / tempoClock.samplesPerBeat;

    matrix.prepareToPlay (sampleRate, preparedSize);

    // The engine always renders two channels; a mono output gets their mean from this scratch.
    stereoScratch.setSize (2, preparedSize);

    engine.prepare ({ sampleRate, (juce::uint32) preparedSize, (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) });
    preparedBlockSize = preparedSize;
}

void VellumbraAudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (handOverLock);
    matrix.releaseResources();
    blocksMayRun = false;

    // No block will come to take a state that is still pending: it applies here, or it would show
    // only once audio runs again.
    if (auto taken = matrix.getStateMailbox().take())
        if (auto xml = StateChunk::decode (taken->getData(), taken->getSize()))
        {
            matrix.clearRoutes();
            applyMatrixParts (*xml);
        }
}

const juce::String VellumbraAudioProcessor::getProgramName (int index)
{
    // A host lists the one program by this name; an empty one shows as a blank menu entry.
    return index == 0 ? "Default" : juce::String();
}

void VellumbraAudioProcessor::reset()
{
    tempoClock.previousPosition = tempoClock.position;
    tempoClock.position = 0;
    tempoClock.hostTime = 0;
    tempoClock.internalCounter = 0;
    tempoClock.lastHostTime = 0;
    tempoClock.heldPosition = 0;

    matrix.getTriggerBus().setLatch (false);

    matrix.forEachSource ([this] (const juce::String& name, ModulationSource& source) {
        if (matrix.isActive (name))
            source.reset();
    });
}

bool VellumbraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* VellumbraAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

bool VellumbraAudioProcessor::hasEditor() const
{
    return editorFactory != nullptr;
}

//==============================================================================
void VellumbraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // A VST3 host's block comes in the plug-in wrapper's own buffers, made for the longest block
    // the host set up (getBlockSize). The interface forbids a longer one; a host that sends it
    // anyway gets that many samples rendered and nothing written past the wrapper's buffers.
    int numSamples = buffer.getNumSamples();
    if (wrapperType == wrapperType_VST3)
        numSamples = juce::jmin (numSamples, juce::jmax (0, getBlockSize()));

    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        if (ch < buffer.getNumChannels())
            buffer.clear (ch, 0, numSamples);

    // A host that runs a block before preparing gets silence: nothing is sized yet.
    if (preparedBlockSize == 0)
    {
        midi.clear();
        return;
    }

    applyPendingState();

    for (const auto metadata : midi)
    {
        const auto* bytes = metadata.data;
        if (metadata.numBytes < 1)
            continue;
        const int status = bytes[0] & 0xF0;
        const int velocity = metadata.numBytes >= 3 ? bytes[2] : 0;

        if (status == 0x90 && velocity != 0)
            ++heldNotes;
        else if (status == 0x80 || status == 0x90)
            heldNotes = juce::jmax (0, heldNotes - 1); // a stray note-off must not shut the gate for later notes
    }
    midi.clear();

    const bool gate = heldNotes > 0 || matrix.getTriggerBus().isLatched();

    bool hasHostTime = false;
    readPlayHead (hasHostTime);

    // A block without samples moves nothing: had it taken the host's position, the next block,
    // at the same position, would read the host as standing still and jump to the internal
    // counter; had it prepared the sources, a synced source would re-derive its phase past a step
    // at that position and never see the step begin.
    if (numSamples == 0)
        return;

    // A block longer than the one prepared for is rendered in pieces no longer than the trigger
    // buffer and the effects' block buffers; state and MIDI were taken once above.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
        renderChunk (buffer, start, juce::jmin (preparedBlockSize, numSamples - start), gate, hasHostTime);
}

void VellumbraAudioProcessor::readPlayHead (bool& hasHostTime)
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    if (const auto samples = position->getTimeInSamples())
    {
        tempoClock.hostTime = boundedPosition (*samples);
        hasHostTime = true;
    }

    // A tempo that is no number, 0 or negative says nothing, and a numerator below 1 neither: the
    // last usable value stays. Any other tempo runs the clock at the nearest end of the range.
    if (const auto tempo = position->getBpm())
    {
        if (*tempo > 0.0)
            tempoClock.bpm = (float) juce::jlimit (lowestTempo, highestTempo, *tempo);
    }
    else
    {
        tempoClock.bpm = 120.0f;
    }

    if (const auto signature = position->getTimeSignature())
    {
        if (signature->numerator >= 1)
            tempoClock.beatsPerBar = (float) juce::jmin (mostBeatsPerBar, signature->numerator);
    }
    else
    {
        tempoClock.beatsPerBar = 4.0f;
    }

    tempoClock.samplesPerBeat = (60.0f / tempoClock.bpm) * tempoClock.sampleRate;
    tempoClock.beatsPerSample = 1.0f / tempoClock.samplesPerBeat;
}

void VellumbraAudioProcessor::renderChunk (juce::AudioBuffer<float>& out, int start, int numSamples, bool gate, bool hasHostTime)
{
    tempoClock.clockRate = tableEntry (rates, clockRateGetter.live());

    juce::int64 p = tempoClock.heldPosition;
    if (gate)
    {
        // The later pieces of a long block go on from the first, wherever its position came from.
        if (start > 0)
            p = boundedPosition (tempoClock.position + preparedBlockSize);
        else if (hasHostTime && tempoClock.hostTime != tempoClock.lastHostTime)
            p = tempoClock.hostTime;
        else
            p = boundedPosition (tempoClock.internalCounter);
        tempoClock.heldPosition = p;
    }
    tempoClock.previousPosition = tempoClock.position;
    tempoClock.position = p;
    tempoClock.lastHostTime = tempoClock.hostTime;

    matrix.beginBlock (tempoClock, numSamples);
    engine.beginBlock (tempoClock.bpm, numSamples);
    matrix.getTriggerBus().setGateOpen (gate);

    // Offsets are added to the channel pointers rather than asked of JUCE, which refuses an offset
    // at the end of the buffer: a host's empty block renders nothing from there.
    const bool direct = out.getNumChannels() >= 2;
    float* left = direct ? out.getWritePointer (0) + start : stereoScratch.getWritePointer (0);
    float* right = direct ? out.getWritePointer (1) + start : stereoScratch.getWritePointer (1);

    // The matrix runs the whole block first: the engine reads what it left after each sample,
    // and nothing the engine does reaches back into it.
    matrix.processSamples (numSamples);

    engine.renderBlock (left, right, numSamples);
    matrix.endBlock();
    engine.endBlock (numSamples);

    if (gate)
        tempoClock.internalCounter += numSamples;

    if (! direct && out.getNumChannels() == 1)
    {
        auto* mono = out.getWritePointer (0) + start;
        for (int i = 0; i < numSamples; ++i)
            mono[i] = 0.5f * (left[i] + right[i]);
    }
}

//==============================================================================
void VellumbraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> pending;
    std::vector<ModMatrix::Routing> routings, backRoutings;
    juce::ValueTree matrixStates ("MatrixStates");

    {
        const juce::ScopedLock sl (handOverLock);

        if (matrix.getStateMailbox().hasPending() && handedOver != nullptr)
        {
            pending = std::make_unique<juce::XmlElement> (*handedOver);
        }
        else
        {
            routings = matrix.getRoutings();
            backRoutings = matrix.getBackRoutings();

            matrix.forEachSource ([&matrixStates] (const juce::String&, ModulationSource& source) {
                if (source.hasState())
                    matrixStates.appendChild (source.getState(), nullptr);
            });
        }
    }

    // The parameters went in when the state was handed over and may have moved since; a pending
    // state contributes what the next block will apply, and the running parameters go with it.
    auto parameterXml = sortedParameterState().createXml();

    if (pending != nullptr)
    {
        juce::Array<juce::XmlElement*> stored;
        for (auto* child : pending->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
                stored.add (child);

        if (stored.isEmpty())
            pending->addChildElement (parameterXml.release());
        else
            pending->replaceChildElement (stored.getFirst(), parameterXml.release());

        for (int i = 1; i < stored.size(); ++i)
            pending->removeChildElement (stored[i], true);

        copyXmlToBinary (*pending, destData);
        return;
    }

    // One child per active slot, ids or positions as they stand; empty slots are not written.
    const auto routeList = [] (const char* listName, const char* entryName, const std::vector<ModMatrix::Routing>& slots) {
        juce::ValueTree list (listName);
        for (const auto& [index, active, source, target] : slots)
        {
            if (! active)
                continue;
            juce::ValueTree route (entryName);
            route.setProperty ("index", index, nullptr);
            route.setProperty ("occupied", "true", nullptr);
            route.setProperty ("from", source, nullptr);
            route.setProperty ("to", target, nullptr);
            list.appendChild (route, nullptr);
        }
        return list;
    };

    juce::ValueTree version ("Version");
    version.setProperty ("version", "1", nullptr);

    juce::XmlElement root ("Vellumbra");
    root.addChildElement (version.createXml().release());
    root.addChildElement (matrixStates.createXml().release());
    root.addChildElement (routeList ("Routes", "ROUTE", routings).createXml().release());
    root.addChildElement (routeList ("BackRoutes", "BACKROUTE", backRoutings).createXml().release());
    root.addChildElement (parameterXml.release());

    copyXmlToBinary (root, destData);
}

juce::ValueTree VellumbraAudioProcessor::sortedParameterState()
{
    // The parameter tree keeps its entries in whatever order they last came in (by identifier
    // when fresh, in the order of a restored tree after a load). A host compares the chunk before
    // and after to find unsaved changes, so the same values must always give the same bytes:
    // entries go out by identifier, by character code.
    struct ByIdentifier
    {
        static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            return a.getProperty ("id").toString().compare (b.getProperty ("id").toString());
        }
    } order;

    auto state = parameters.copyState();
    state.sort (order, nullptr, true);
    return state;
}

void VellumbraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Parsed here, before the lock: the audio thread tries the lock at every block start, and a
    // large chunk takes a while.
    auto xml = StateChunk::decode (data, (size_t) juce::jmax (0, sizeInBytes));

    // A chunk that is not a state changes nothing: a corrupt preset must not silence the synth.
    if (xml == nullptr)
        return;

    const juce::ScopedLock sl (handOverLock);

    // The parameters are atomics the audio thread only reads: they take the state's values now,
    // so the host's view and the editor show them before this returns, and a value set after
    // this call is never undone by the block that applies the routes.
    for (auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
            applyParameters (*child);

    if (! blocksMayRun)
    {
        matrix.getStateMailbox().take(); // an earlier hand-over that no block took loses to this one
        matrix.clearRoutes();
        applyMatrixParts (*xml);
        return;
    }

    handedOver = std::move (xml);
    matrix.getStateMailbox().publish (data, sizeInBytes);
}

void VellumbraAudioProcessor::applyPendingState()
{
    if (! matrix.getStateMailbox().hasPending())
        return;

    // Held from taking the bytes until the last routing call, so that a save on another thread
    // finds the state either still pending or wholly applied. While the caller's side holds it
    // (a hand-over or a save in progress) the state stays pending for the next block.
    const juce::ScopedTryLock sl (handOverLock);
    if (! sl.isLocked())
        return;

    // Taking the block is the trigger: a flag raised separately could outlive the block it
    // announced and empty the routes of a later, healthy block.
    auto taken = matrix.getStateMailbox().take();
    if (taken == nullptr)
        return;

    auto xml = StateChunk::decode (taken->getData(), taken->getSize());
    if (xml == nullptr)
        return;

    matrix.clearRoutes();
    applyMatrixParts (*xml);
}

void VellumbraAudioProcessor::applyMatrixParts (const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
    {
        const auto tag = child->getTagName();

        if (tag.equalsIgnoreCase ("Routes"))
        {
            for (auto* route : child->getChildIterator())
            {
                const int index = route->getStringAttribute ("index").getIntValue();
                const bool occupied = route->getStringAttribute ("occupied") == "true";
                auto from = route->getStringAttribute ("from");
                auto to = route->getStringAttribute ("to");
                if (from == "Quillet 1")
                    from = MODULE_QUILLET;
                if (to == "Env Decay")
                    to = "Amp Env Decay";
                else if (to == "Output Gain")
                    to = "Synth Gain";

                // The matrix reads slot -1 as "the first free slot", but a stored route always
                // names its slot, so one outside 1..9 is dropped rather than moved.
                const bool slotInRange = index >= 1 && index <= ModMatrix::numSlots;
                if (occupied && (slotInRange || isBackTarget (to)))
                    matrix.setOrUpdateRouting (false, from, to, index);
            }
        }
        else if (tag.equalsIgnoreCase ("BackRoutes"))
        {
            for (auto* route : child->getChildIterator())
            {
                const bool occupied = route->getStringAttribute ("occupied") == "true";
                auto from = route->getStringAttribute ("from");
                if (from == "Quillet 1")
                    from = MODULE_QUILLET;
                if (from == "Synth")
                    from = MODULE_AMP_ENVELOPE;
                const auto to = route->getStringAttribute ("to");

                // Past the ninth back place the matrix ignores further ones.
                if (occupied)
                    matrix.routeBackModulation (from, to);
            }
        }
        else if (tag.equalsIgnoreCase ("MatrixStates"))
        {
            for (auto* sourceState : child->getChildIterator())
            {
                if (auto* source = matrix.getSource (sourceState->getTagName()))
                    source->setState (sourceState);
            }
        }
    }
}

void VellumbraAudioProcessor::applyParameters (const juce::XmlElement& element)
{
    // Every parameter is written out: one the state leaves out, or stores as something that is
    // not a finite number, takes its default instead of keeping whatever it had before.
    juce::ValueTree tree (parameters.state.getType());

    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        auto value = ranged->convertFrom0to1 (ranged->getDefaultValue());

        for (auto* param : element.getChildIterator())
        {
            if (param->getStringAttribute ("id") != id || ! param->hasAttribute ("value"))
                continue;
            // Finite as a double is not enough: 1e39 becomes an infinite float. The tree gets the
            // value the parameter will report (clamped, snapped, through its normalised form), so
            // a save writes nothing out of range and saves the same bytes when loaded again.
            const auto stored = (float) param->getDoubleAttribute ("value");
            if (std::isfinite (stored))
                value = ranged->convertFrom0to1 (ranged->convertTo0to1 (stored));
            break;
        }

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }

    parameters.replaceState (tree);
}

#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "modulation/TargetParameterInfo.h"
#include "modulation/TempoClock.h"

#include <limits>

class ModMatrix;

/** Base of every modulation source the matrix holds and runs.

    The matrix owns each source under its name, which is also the "from" of its routes and the
    tag of its saved state, so a source's name must never change. Every operation defaults to
    doing nothing; a source is prepared, run and completed only while a route uses it, and keeps
    its state untouched otherwise.
*/
class ModulationSource
{
public:
    ModulationSource (juce::String sourceName, ModMatrix* owner, int displayIndex)
        : name (std::move (sourceName)), matrix (owner), infoIndex (displayIndex)
    {
    }

    virtual ~ModulationSource() = default;

    virtual void reset() {}
    virtual void prepareToPlay (double newSampleRate, int /*blockSize*/) { sampleRate = newSampleRate; }
    virtual void releaseResources() {}
    virtual void prepareBlock (TempoClock& /*clock*/, int /*numSamples*/) {}
    virtual void processSample() {}
    virtual void completeBlock() {}

    virtual const juce::String& getName() const { return name; }
    virtual bool isNoteSource() const { return false; }
    virtual bool isQuantiser() const { return false; }
    virtual bool generatesTriggers() const { return false; }
    virtual bool hasState() const { return false; }
    virtual juce::ValueTree getState() { return juce::ValueTree (juce::Identifier (name)); }
    virtual void setState (juce::XmlElement* /*element*/) {}

    juce::String name;
    ModMatrix* matrix = nullptr;
    double sampleRate = 0.0;
    TargetReader rateGetter;
    TargetReader syncGetter;
    float phase = 1.0f;
    float phaseIncrement = 0.0f;
    float output = 0.0f;
    int infoIndex = -1;

    /** The sample of the block that the next processSample runs; prepareBlock starts it at 0
        and processSample counts it on.

        A source whose output moves only at its steps may work out at block start, and after
        each step, on which sample of the block its next step falls, and set nextWorkSample to
        it. The matrix then runs it only on that sample (after setting sampleInBlock to it): in
        between, its output holds and its phase is already where the samples would take it. A
        source run at every sample (by the matrix, or by a test) must give the same outputs.
        nextWorkSample stays 0 for a source that works in every sample. */
    int sampleInBlock = 0;
    int nextWorkSample = 0;

    /** nextWorkSample of a source with no more steps in the block. */
    static constexpr int noMoreWork = std::numeric_limits<int>::max();
};

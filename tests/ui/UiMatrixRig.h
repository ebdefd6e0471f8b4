#pragma once

#include "../ModMatrixTestSupport.h"
#include "../ModMatrixAccess.h"
#include "UiTestSupport.h"

/** What a host hears from the plug-in's parameters: every edit and gesture, in order, as
    "begin <id>", "set <id> <value>" and "end <id>". */
struct HostEdits : juce::AudioProcessorListener
{
    explicit HostEdits (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEdits() override { processor.removeListener (this); }

    juce::String idOf (int index) const
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        return ranged != nullptr ? ranged->getParameterID() : juce::String (index);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("set " + idOf (index) + " " + juce::String (value, 3));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + idOf (index));
    }

    juce::AudioProcessor& processor;
    juce::StringArray events;
};

/** The plug-in's parameters and a matrix holding them as targets, with a fake source "LFO 1"
    whose output the test sets, a registry with both test looks, and a recorder of host edits.
    hostSets changes a parameter the way a host does: silently, without telling the listeners. */
struct UiMatrix
{
    UiMatrix()
    {
        host.matrix.addSource (std::make_unique<matrixtest::FakeSource> ("LFO 1", &host.matrix, matrixtest::FakeSource::Kind {}));
        host.matrix.prepareToPlay (44100.0, 64);
        ui.registry.matrix = &host.matrix;
        ui.adapter.matrix = &host.matrix;
    }

    matrixtest::FakeSource& lfo() { return *static_cast<matrixtest::FakeSource*> (host.matrix.getSource ("LFO 1")); }

    void hostSets (const juce::ParameterID& id, float normalised)
    {
        host.processor.parameters.getParameter (id.getParamID())->setValue (normalised);
    }

    float normalised (const juce::ParameterID& id) { return host.processor.parameters.getParameter (id.getParamID())->getValue(); }

    /** One audio block with the source putting out `output` in every sample. */
    void runBlock (float output, int numSamples = 64)
    {
        lfo().onSample = [output] (matrixtest::FakeSource& s) { s.output = output; };
        host.matrix.beginBlock (clock, numSamples);
        for (int i = 0; i < numSamples; ++i)
            ModMatrixTestAccess::processSample (host.matrix);
        host.matrix.endBlock();
    }

    MatrixHost host;
    UiContext ui;
    HostEdits edits { host.processor };
    TempoClock clock;
};

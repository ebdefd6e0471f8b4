#pragma once

#include <juce_dsp/juce_dsp.h>

/** tanh through an interpolated 2^18-point table over -5..5.

    Input is limited to -4.99..4.99 first, so the table's own clamp never acts. The voice, the
    distortion and the delay each hold a clipper, but they all read one table built on first
    use: it is a megabyte of identical values, and sharing it changes no output sample.
*/
class TanhClipper
{
public:
    TanhClipper() : table (sharedTable()) {}

    float processSample (float x) const noexcept
    {
        return table.processSampleUnchecked (juce::jlimit (-4.99f, 4.99f, x));
    }

private:
    static const juce::dsp::LookupTableTransform<float>& sharedTable()
    {
        static const juce::dsp::LookupTableTransform<float> tanhTable (
            [] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 262144);
        return tanhTable;
    }

    const juce::dsp::LookupTableTransform<float>& table;
};

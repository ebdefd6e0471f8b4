#pragma once

#include <juce_dsp/juce_dsp.h>

/** tanh through an interpolated 2^18-point table over -5..5.

    Input is limited to -4.99..4.99 first, so the table's own clamp never acts. The voice, the
    distortion and the delay each hold a clipper, but they all read one table built on first
    use: it is a megabyte of identical values, and sharing it changes no output sample.

    Near 0 the table's float index cannot tell inputs apart closer than about 3e-7: it returns 0
    up to there and steps beyond, up to 25% above the input around 1e-6, which holds a feedback
    loop of gain 0.9 on a fixed point for ever. Below 2^-16 tanh(x) is x to a relative 1e-10, so
    the input passes itself there: small signals fade instead, and 0 gives exactly +0.
*/
class TanhClipper
{
public:
    TanhClipper() : table (sharedTable()) {}

    float processSample (float x) const noexcept
    {
        if (std::abs (x) < smallSignal)
            return 0.0f + x;

        return table.processSampleUnchecked (juce::jlimit (-4.99f, 4.99f, x));
    }

private:
    static constexpr float smallSignal = 1.0f / 65536.0f;

    static const juce::dsp::LookupTableTransform<float>& sharedTable()
    {
        static const juce::dsp::LookupTableTransform<float> tanhTable (
            [] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 262144);
        return tanhTable;
    }

    const juce::dsp::LookupTableTransform<float>& table;
};

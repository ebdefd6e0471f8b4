#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/** The voice's ladder filter, run one sample at a time on one channel.

    The same arithmetic as juce::dsp::LadderFilter<float>, sample for sample: its mode weights,
    its default drive of 1.2, its 128-point tanh table, its 0.05 s cutoff and resonance smoothers
    and its five-state step. JUCE's ladder only processes whole blocks through two out-of-line
    calls per sample; the voice needs one sample per call because its cutoff and resonance can
    change every sample, so the step is written here where it inlines. Each step advances the
    two smoothers first, exactly as a block of one sample would.

    Like JUCE's, the constructor leaves a sample rate of 1000 Hz until prepare. No allocation.
*/
class Filter
{
public:
    using Mode = juce::dsp::LadderFilterMode;

    Filter()
    {
        setSampleRate (1000.0f);
        setResonance (0.0f);
        setDefaultDrive();

        mode = Mode::LPF24;
        setMode (Mode::LPF12);
    }

    /** Sets the response; a new mode clears the state. */
    void setMode (Mode newMode) noexcept
    {
        if (newMode == mode)
            return;

        switch (newMode)
        {
            case Mode::LPF12:
                A = { { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f } };
                comp = 0.5f;
                break;
            case Mode::HPF12:
                A = { { 1.0f, -2.0f, 1.0f, 0.0f, 0.0f } };
                comp = 0.0f;
                break;
            case Mode::BPF12:
                A = { { 0.0f, 0.0f, -1.0f, 1.0f, 0.0f } };
                comp = 0.5f;
                break;
            case Mode::LPF24:
                A = { { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } };
                comp = 0.5f;
                break;
            case Mode::HPF24:
                A = { { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f } };
                comp = 0.0f;
                break;
            case Mode::BPF24:
                A = { { 0.0f, 0.0f, 1.0f, -2.0f, 1.0f } };
                comp = 0.5f;
                break;
            default: jassertfalse; break;
        }

        for (auto& a : A)
            a *= static_cast<float> (1.2);

        mode = newMode;
        reset();
    }

    /** Sets the cutoff in hertz; the filter glides to it over 0.05 s. */
    void setCutoffFrequencyHz (float newCutoff) noexcept
    {
        jassert (newCutoff > 0.0f);
        cutoffFreqHz = newCutoff;
        updateCutoffFreq();
        settleCoefficients();
    }

    /** Sets the resonance, 0 to 1; the filter glides to it over 0.05 s. */
    void setResonance (float newResonance) noexcept
    {
        jassert (newResonance >= 0.0f && newResonance <= 1.0f);
        resonance = newResonance;
        scaledResonanceSmoother.setTargetValue (juce::jmap (resonance, static_cast<float> (0.1), static_cast<float> (1.0)));
        settleCoefficients();
    }

    /** Takes the sample rate, which sets the smoothers' length, and clears the state. The
        channel count does not matter: one channel is run. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        setSampleRate (static_cast<float> (spec.sampleRate));
        reset();
    }

    /** Clears the state and ends any glide at its target. */
    void reset() noexcept
    {
        state.fill (0.0f);
        cutoffTransformSmoother.setCurrentAndTargetValue (cutoffTransformSmoother.getTargetValue());
        scaledResonanceSmoother.setCurrentAndTargetValue (scaledResonanceSmoother.getTargetValue());
        settleCoefficients();
    }

    /** Advances both smoothers, then returns the filtered sample. */
    float processSample (float inputValue) noexcept
    {
        // A smoother that is not gliding returns its target, which the coefficients already
        // hold; so does the rest of the step.
        if (cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing())
            setCoefficients (cutoffTransformSmoother.getNextValue(), scaledResonanceSmoother.getNextValue());

        const auto a1 = cutoffCoefficient, scaledResonanceValue = resonanceCoefficient, b0 = inputCoefficient,
                   b1 = stateCoefficient;
        auto& s = state;

        const auto dx = gain * saturationLUT (drive * inputValue);
        const auto a = dx + scaledResonanceValue * -4.0f * (gain2 * saturationLUT (drive2 * s[4]) - dx * comp);

        const auto b = b1 * s[0] + a1 * s[1] + b0 * a;
        const auto c = b1 * s[1] + a1 * s[2] + b0 * b;
        const auto d = b1 * s[2] + a1 * s[3] + b0 * c;
        const auto e = b1 * s[3] + a1 * s[4] + b0 * d;

        s[0] = a;
        s[1] = b;
        s[2] = c;
        s[3] = d;
        s[4] = e;

        return a * A[0] + b * A[1] + c * A[2] + d * A[3] + e * A[4];
    }

private:
    void setCoefficients (float a1, float scaledResonanceValue) noexcept
    {
        cutoffCoefficient = a1;
        resonanceCoefficient = scaledResonanceValue;

        const auto g = a1 * -1.0f + 1.0f;
        inputCoefficient = g * static_cast<float> (0.76923076923);
        stateCoefficient = g * static_cast<float> (0.23076923076);
    }

    /** Takes the coefficients of both smoothers' targets: what the step uses while neither glides.
        Called after every change to a smoother, whose targets a glide then replaces sample by
        sample. */
    void settleCoefficients() noexcept
    {
        setCoefficients (cutoffTransformSmoother.getTargetValue(), scaledResonanceSmoother.getTargetValue());
    }

    void setSampleRate (float newValue) noexcept
    {
        jassert (newValue > 0.0f);
        cutoffFreqScaler = static_cast<float> (-2.0 * juce::MathConstants<double>::pi) / newValue;

        // The ramp length goes through double as JUCE's does: 0.05f is a little above 0.05.
        constexpr auto smootherRampTimeSec = static_cast<float> (0.05);
        cutoffTransformSmoother.reset (newValue, smootherRampTimeSec);
        scaledResonanceSmoother.reset (newValue, smootherRampTimeSec);

        updateCutoffFreq();
        settleCoefficients();
    }

    void setDefaultDrive() noexcept
    {
        drive = static_cast<float> (1.2);
        gain = std::pow (drive, static_cast<float> (-2.642)) * static_cast<float> (0.6103) + static_cast<float> (0.3903);
        drive2 = drive * static_cast<float> (0.04) + static_cast<float> (0.96);
        gain2 = std::pow (drive2, static_cast<float> (-2.642)) * static_cast<float> (0.6103) + static_cast<float> (0.3903);
    }

    void updateCutoffFreq() noexcept
    {
        cutoffTransformSmoother.setTargetValue (std::exp (cutoffFreqHz * cutoffFreqScaler));
    }

    float drive = 0.0f, drive2 = 0.0f, gain = 0.0f, gain2 = 0.0f, comp = 0.0f;

    std::array<float, 5> state {};
    std::array<float, 5> A {};

    juce::SmoothedValue<float> cutoffTransformSmoother, scaledResonanceSmoother;

    // The step's coefficients at the smoothers' values now: a1, the scaled resonance, b0 and b1.
    float cutoffCoefficient = 0.0f, resonanceCoefficient = 0.0f, inputCoefficient = 0.0f, stateCoefficient = 0.0f;

    juce::dsp::LookupTableTransform<float> saturationLUT { [] (float x) { return std::tanh (x); }, -5.0f, 5.0f, 128 };

    float cutoffFreqHz = 200.0f;
    float resonance = 0.0f;
    float cutoffFreqScaler = 0.0f;

    Mode mode = Mode::LPF24;
};

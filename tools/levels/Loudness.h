#pragma once

#include <array>
#include <vector>

/** Programme loudness and true peak of a stereo recording, measured as ITU-R BS.1770-4 defines
    them: K-weighting (a high shelf and a high-pass), mean square per 400 ms block with 75 %
    overlap, the absolute gate at -70 LKFS and the relative gate 10 LU below the absolutely gated
    level; true peak from 4x oversampling. Offline use only: every call allocates.
*/
namespace loudness
{
/** One biquad, a0 normalised to 1. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The two stages of the K-weighting filter at a sample rate. */
std::array<Biquad, 2> kWeighting (double sampleRate);

/** The K-weighted signal of one channel. */
std::vector<double> kWeighted (const std::vector<float>& channel, double sampleRate);

/** Integrated loudness in LUFS of a stereo recording; -inf when no block passes the gates. */
double integrated (const std::vector<float>& left, const std::vector<float>& right, double sampleRate);

/** Summed K-weighted mean square of both channels over consecutive windows of `window` samples,
    one every `hop` samples (only whole windows). */
std::vector<double> kWeightedPower (const std::vector<float>& left, const std::vector<float>& right,
                                    double sampleRate, int window, int hop);

/** A K-weighted mean square as loudness: -0.691 + 10 log10 (power). */
double toLufs (double power);

/** The largest magnitude of either channel after 4x oversampling, as a linear factor. */
double truePeak (const std::vector<float>& left, const std::vector<float>& right);

/** A linear factor in decibels. */
double toDb (double factor);
} // namespace loudness

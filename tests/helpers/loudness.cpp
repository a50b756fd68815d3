// loudness.cpp -- K-weighting (the two filters of the loudness standard: a high shelf near
// 1.7 kHz and a high-pass near 38 Hz, made for any rate), block loudness and its range.
#include "helpers/loudness.h"
#include <algorithm>
#include <cmath>

namespace {

// A second-order filter with its coefficients already divided by a0. It remembers the last two
// inputs and outputs, so one instance must serve a single channel, fed in order.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values are moved first, or x2 and y2 would receive the new sample.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The tangent fits the analogue corner frequency to the sample rate, so the curve stays in place
// at different rates.
Biquad Shelf(long rate)
{
    double k = std::tan(M_PI * 1681.974450955533 / (double)rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

// The input coefficients 1, -2, 1 add up to zero, so a constant offset is filtered out.
Biquad HighPass(long rate)
{
    double k = std::tan(M_PI * 38.13547087602444 / (double)rate), q = 0.5003270373238773;
    double a0 = 1 + k / q + k * k;
    return {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

// The tiny term keeps the logarithm finite: silence gives about -200.7 instead of minus infinity.
double Lufs(double meanSquare) { return -0.691 + 10 * std::log10(meanSquare + 1e-20); }

} // namespace

std::vector<double> KWeightedSquares(const std::vector<int16_t>& pcm, int channels, long rate)
{
    size_t frames = pcm.size() / (size_t)channels;
    std::vector<double> squares(frames, 0.0);
    for (int c = 0; c < channels; c++) {
        // New filters for each channel, so that no channel starts with the history of another.
        Biquad shelf = Shelf(rate), highpass = HighPass(rate);
        for (size_t i = 0; i < frames; i++) {
            double v = highpass.Run(shelf.Run(pcm[i * (size_t)channels + (size_t)c] / 32768.0));
            squares[i] += v * v;
        }
    }
    return squares;
}

std::vector<double> BlockLoudness(const std::vector<double>& squares, long rate, double window)
{
    // At 48 kHz a 0.4 s window is 19200 frames and the hop 4800. Input shorter than one block
    // gives no values.
    size_t block = (size_t)(window * (double)rate), hop = (size_t)(0.1 * (double)rate);
    std::vector<double> out;
    if (squares.size() < block)
        return out;
    double sum = 0;
    for (size_t i = 0; i < block; i++)
        sum += squares[i];
    for (size_t at = 0;; at += hop) {
        out.push_back(Lufs(sum / (double)block));
        if (at + hop + block > squares.size())
            break;
        // Moves the running sum on by one hop, adding the frames that enter and taking off those
        // that leave, instead of summing each block anew.
        for (size_t i = at; i < at + hop; i++)
            sum += squares[i + block] - squares[i];
    }
    return out;
}

double MomentaryMaxLufs(const std::vector<int16_t>& pcm, int channels, long rate)
{
    std::vector<double> blocks = BlockLoudness(KWeightedSquares(pcm, channels, rate), rate, 0.4);
    // Input shorter than 400 ms has no block and reports -200, about the level of silence.
    return blocks.empty() ? -200.0 : *std::max_element(blocks.begin(), blocks.end());
}

double LoudnessRangeLu(const std::vector<int16_t>& pcm, int channels, long rate)
{
    std::vector<double> blocks = BlockLoudness(KWeightedSquares(pcm, channels, rate), rate, 3.0), kept;
    double energy = 0;
    int counted = 0;
    for (double l : blocks)
        if (l > -70) {
            // Undoes Lufs, because the mean must be taken over energy, not over decibels.
            energy += std::pow(10.0, (l + 0.691) / 10);
            counted++;
        }
    if (!counted)
        return 0;
    double gate = Lufs(energy / counted) - 20;
    for (double l : blocks)
        if (l > -70 && l > gate)
            kept.push_back(l);
    std::sort(kept.begin(), kept.end());
    // Picks the nearest rank: of 21 blocks, index 19 for 0.95 and 2 for 0.10. kept is not empty,
    // as the loudest block is never below the mean and so passes the gate.
    auto at = [&](double p) { return kept[(size_t)std::lround(p * (double)(kept.size() - 1))]; };
    return at(0.95) - at(0.10);
}

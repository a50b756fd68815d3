// loudness.h -- loudness as the broadcast meters measure it (K-weighted mean square in
// LUFS), for tests that compare how loud the show's sounds and music are.
#pragma once
#include <cstdint>
#include <vector>

// K-weighted square of every frame (mono: the one channel; stereo: both added), filters
// made for `rate`.
std::vector<double> KWeightedSquares(const std::vector<int16_t>& pcm, int channels, long rate);
// LUFS of every `window`-second block, one every 0.1 s.
std::vector<double> BlockLoudness(const std::vector<double>& squares, long rate, double window);
double MomentaryMaxLufs(const std::vector<int16_t>& pcm, int channels, long rate);  // loudest 400 ms
// Loudness range in LU: the spread from the 10th to the 95th percentile of the 3 s
// loudness, over blocks above -70 LUFS and no more than 20 LU under their mean.
double LoudnessRangeLu(const std::vector<int16_t>& pcm, int channels, long rate);

#pragma once
// The equivalent continuous level, computed incrementally in single precision as the program
// always has: after k values x_1 .. x_k (dB),
//     L_k = 10 log10( (k - 1)/k * 10^(L_(k-1)/10) + 1/k * 10^(x_k/10) ),  L_1 = x_1,
// with the weights held as floats and each L_k stored as a float. A step whose power or
// logarithm fails (overflow, a value that is no number) keeps the previous level.
#include <cstdint>
#include <vector>

namespace quedral {

// One step: the level after the k-th value (k >= 1; k = 1 gives the value itself).
float leqStep(float previous, float value, std::int64_t k);

// The running Leq of a graph's levels: one value per level, up to (not including) the first
// empty sample, a level that does not count (isCountedLevel: the chart's null 9999, the
// decode's 0.0, anything outside 20.0 .. 140.0 dB), which marks the end of the data. The energy
// mean is carried between the steps rather than raised again from each stored level; the two
// agree to a few units in the last place of a float.
// Its last value is the Leq of the whole graph.
std::vector<float> runningLeq(const float* levels, std::int64_t count);

} // namespace quedral

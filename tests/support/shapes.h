// Families of series for the generated cases: ordinary noise, heavy tails, ties, and the
// degenerate inputs the library must pass through unchanged (constants, NaN, infinities,
// a value so far away that its kernels underflow, spreads that underflow every kernel).
#pragma once

#include <vector>

#include "random_source.h"

namespace nlgc_test {

enum class Shape {
  gaussian,
  cauchy,
  student_t,
  ties,          // a handful of distinct values
  signed_zeros,  // -0.0, +0.0 and 1.0, which the ranking must treat as ties
  constant,
  large_offset,  // 100000000.0, 100000000.1, ...: the one-pass variance cancels
  with_nan,
  with_infinity,
  ramp,          // already in order
  reverse_ramp,  // the sort's worst case
  far_value,     // gaussian with one value a million spreads away
  huge_spread,   // distances so large that every kernel underflows (or the squares overflow)
};
inline constexpr int kShapes = 13;

const char* name(Shape shape);
std::vector<double> make_series(Shape shape, int N, RandomSource& rng);

// The shapes of `count` series in one of a fixed list of scenarios (gaussian, heavy tails,
// ties, one constant, ...); consecutive scenario numbers walk through the list.
const char* pick_shapes(int scenario, Shape* shapes, int count, RandomSource& rng);

}  // namespace nlgc_test

// What the recording stand-in core does to the arrays, shared with the tests that check it.
#pragma once

namespace nlgc {

// Series of fewer observations are written out value by value.
inline constexpr int kLoggedValues = 1000;

// The in-place change of one value by a run of the given mode; exact for small integers.
inline double recorded_transform(double v, int mode) { return v + (mode == 0 ? 1000.0 : 1e6); }

}  // namespace nlgc

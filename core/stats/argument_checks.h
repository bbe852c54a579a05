// Internal to the core: the pieces that the checks of a test's arguments share (those of
// run_test and those of the test on prepared samples): one way to refuse, to word a number
// or a count, and to check a bandwidth.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "nlgc/error.hpp"

namespace nlgc::stats {

// More threads than this would only wait for blocks.
inline constexpr int kMaxThreads = 4096;

[[noreturn]] inline void refuse(ErrorCode code, const char* argument, const std::string& message,
                                int index = -1) {
  throw Error(code, message, argument, index);
}

inline std::string number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// "1 lag", "2 lags".
inline std::string count_of(long long count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

inline void check_bandwidth(const char* name, double value) {
  if (value == 0.0) return;  // the default rule
  if (!(value > 0.0) || !std::isfinite(value))
    refuse(ErrorCode::bad_bandwidth, name,
           std::string(name) + ": " + number(value) + " is not a positive finite number");
}

}  // namespace nlgc::stats

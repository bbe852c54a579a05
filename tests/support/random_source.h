// A seeded random source with its own small transforms. The standard distributions differ
// between standard libraries, so a seed would not replay everywhere; the engine itself
// (mt19937_64) gives the same numbers on every platform.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace nlgc_test {

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : engine_(mix(seed)) {}

  std::uint64_t next() { return engine_(); }
  // 53 random bits: [0, 1).
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  // (0, 1): safe under log and tan.
  double open_unit() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53; }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Uniform integer in [lo, hi]; the modulo bias is below 2^-40 for the ranges used here.
  int between(int lo, int hi) {
    return lo + static_cast<int>(engine_() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool chance(double p) { return unit() < p; }

  double gaussian() {  // Box-Muller, one value per call
    return std::sqrt(-2.0 * std::log(open_unit())) * std::cos(2.0 * std::numbers::pi * unit());
  }
  double cauchy() { return std::tan(std::numbers::pi * (open_unit() - 0.5)); }
  double student_t3() {
    double a = gaussian(), b = gaussian(), c = gaussian();
    return gaussian() / std::sqrt((a * a + b * b + c * c) / 3.0);
  }

  // splitmix64 finaliser: neighbouring seeds start far apart in the engine's state.
  static std::uint64_t mix(std::uint64_t s) {
    s += 0x9e3779b97f4a7c15ULL;
    s = (s ^ (s >> 30)) * 0xbf58476d1ce4e5b9ULL;
    s = (s ^ (s >> 27)) * 0x94d049bb133111ebULL;
    return s ^ (s >> 31);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace nlgc_test

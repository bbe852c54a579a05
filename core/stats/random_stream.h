// The random stream of one surrogate sample, reproducible to the bit on every machine, compiler
// and standard library: only algorithms that the C++ standard specifies exactly are used.
//
// - Engine: std::mt19937_64, seeded with std::seed_seq{lo32(seed), hi32(seed), lo32(b),
//   hi32(b)}, where b is the surrogate's index and lo32/hi32 are the low and high 32 bits of
//   the 64-bit value. Each surrogate's stream depends on (seed, b) alone, so surrogates can be
//   drawn on any thread in any order.
// - Bounded draw in [0, m), m >= 1: take 64-bit outputs r until r < 2^64 - (2^64 mod m) and
//   return r mod m. The accepted range holds every residue equally often, so the draw is
//   exactly uniform; it takes one output at least (also for m = 1) and more with probability
//   below m / 2^64. The distributions of <random> are not used: their algorithms are left to
//   each standard library.
#pragma once

#include <cstdint>
#include <random>

namespace nlgc::stats {

class RandomStream {
 public:
  RandomStream(std::uint64_t seed, std::uint64_t b);

  // The engine's next 64-bit output.
  std::uint64_t next() { return engine_(); }

  // A uniform integer in [0, m); m must be at least 1.
  std::uint64_t below(std::uint64_t m) {
    const std::uint64_t excess = (0 - m) % m;  // 2^64 mod m
    const std::uint64_t last = UINT64_MAX - excess;  // the largest accepted output
    std::uint64_t r = engine_();
    while (r > last) r = engine_();
    return r % m;
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace nlgc::stats

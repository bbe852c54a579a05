// Finds arguments on which a fusing pattern of the vector exp differs from the fused or the
// unfused pattern in one multiply-add only. The self-check's list (core/exp_check_args.cpp)
// holds arguments found with this tool. Not a test: run it by hand, e.g.
//   exp_separator_search 4000000000 2
// (random arguments to try, separators to print per pattern).
#include <omp.h>

#include <array>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vexp/vector_exp.h"

namespace {

using namespace nlgc::vexp::detail;

constexpr int kSteps = 8;
constexpr const char* kStepNames[kSteps] = {"kd", "r_hi", "r_lo", "p23",
                                            "p45", "b", "tmp", "result"};
// Patterns 0..7: all fused but step k; 8..15: none fused but step k.
constexpr int kPatterns = 2 * kSteps;
constexpr unsigned pattern_bits(int p) {
  return p < kSteps ? (kFuseAll ^ (1u << p)) : (1u << (p - kSteps));
}

template <unsigned P>
NLGC_TARGET_AVX2_FMA void run(const double* in, double* out) {
  int special = 0;
  _mm256_storeu_pd(out, exp4_pattern<P>(_mm256_loadu_pd(in), special));
}
using RunFn = void (*)(const double* in, double* out);
template <std::size_t... I>
constexpr std::array<RunFn, kPatterns> make_runs(std::index_sequence<I...>) {
  return {run<pattern_bits(I)>...};
}
constexpr auto kRuns = make_runs(std::make_index_sequence<kPatterns>{});

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

struct Found {
  std::array<std::vector<double>, kPatterns> args;
};

// Records the arguments xs[0..3] on which pattern p differs from the one it deviates from.
void compare(const double* xs, Found& found, std::size_t wanted) {
  double all[4], none[4], got[4];
  run<kFuseAll>(xs, all);
  run<kFuseNone>(xs, none);
  for (int p = 0; p < kPatterns; ++p) {
    if (found.args[p].size() >= wanted) continue;
    kRuns[p](xs, got);
    const double* base = p < kSteps ? all : none;
    for (int lane = 0; lane < 4; ++lane) {
      auto& args = found.args[p];
      if (std::bit_cast<std::uint64_t>(got[lane]) != std::bit_cast<std::uint64_t>(base[lane]) &&
          args.size() < wanted && (args.empty() || args.back() != xs[lane])) {
        args.push_back(xs[lane]);
      }
    }
  }
}

// Arguments whose product x * N/ln2 lies so close to a half-integer that a fused and an
// unfused kd0 round it to different k; random ones almost never do.
void search_kd(std::uint64_t seed, long tries, Found& found,
                                     std::size_t wanted) {
  const double inv = std::bit_cast<double>(kInvLn2NBits);
  const double shift = std::bit_cast<double>(kShiftBits);
  std::uint64_t state = seed;
  for (long t = 0; t < tries; ++t) {
    const long k = static_cast<long>(splitmix64(state) % 189000) - 94500;
    double x = (static_cast<double>(k) + 0.5) / inv;
    x = std::nextafter(x, -1e300);
    for (int step = 0; step < 8; ++step, x = std::nextafter(x, 1e300)) {
      const double product = x * inv;
      if (std::fma(x, inv, shift) == product + shift) continue;
      const double xs[4] = {x, x, x, x};
      compare(xs, found, wanted);
    }
  }
}

// Arguments on which r (r_lo step) or p23 depends on the fusing of its own step; only these
// can separate the patterns that differ in that step, and random ones seldom do (~1e-9).
void search_r_p23(std::uint64_t seed, long tries, Found& found, std::size_t wanted) {
  const double inv = std::bit_cast<double>(kInvLn2NBits);
  const double shift = std::bit_cast<double>(kShiftBits);
  const double hi = std::bit_cast<double>(kNegLn2HiNBits);
  const double lo = std::bit_cast<double>(kNegLn2LoNBits);
  const double c2 = std::bit_cast<double>(kC2Bits);
  const double c3 = std::bit_cast<double>(kC3Bits);
  std::uint64_t state = seed;
  for (long t = 0; t < tries; ++t) {
    const double x = static_cast<double>(splitmix64(state) >> 11) * 0x1p-53 * 1024.0 - 512.0;
    for (const bool fused : {true, false}) {
      const double kd = (fused ? std::fma(x, inv, shift) : x * inv + shift) - shift;
      const double r_hi = x + kd * hi;  // kd * hi is exact: hi has 36 bits, |kd| < 2^17
      const double r_fused = std::fma(kd, lo, r_hi);
      const double r_plain = kd * lo + r_hi;
      const double r = fused ? r_fused : r_plain;
      if (r_fused != r_plain || std::fma(r, c3, c2) != r * c3 + c2) {
        const double xs[4] = {x, x, x, x};
        compare(xs, found, wanted);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long tries = argc > 1 ? std::atol(argv[1]) : 400000000;
  const std::size_t wanted = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2;
  std::vector<Found> per_thread(static_cast<std::size_t>(omp_get_max_threads()));
  const long blocks = tries / 4096 + 1;
#pragma omp parallel for schedule(dynamic, 16)
  for (long block = 0; block < blocks; ++block) {
    Found& found = per_thread[static_cast<std::size_t>(omp_get_thread_num())];
    std::uint64_t state = 0x5eed0000 + static_cast<std::uint64_t>(block);
    if (block % 64 == 0) search_kd(state, 512, found, wanted);
    search_r_p23(state ^ 0xabcdef, 4096 * 16, found, wanted);
    for (int i = 0; i < 4096; i += 4) {
      double xs[4];
      for (double& x : xs) {
        // Half of the arguments in the kernels' usual range [-50, 0], half in (-512, 512).
        const double u = static_cast<double>(splitmix64(state) >> 11) * 0x1p-53;
        x = (i & 4) ? -50.0 * u : 1024.0 * u - 512.0;
      }
      compare(xs, found, wanted);
    }
  }
  for (int p = 0; p < kPatterns; ++p) {
    std::printf("%s fused but %s:", p < kSteps ? "all" : "none", kStepNames[p % kSteps]);
    std::size_t printed = 0;
    for (const Found& f : per_thread) {
      for (double x : f.args[p]) {
        if (printed++ < wanted) std::printf(" 0x%016" PRIx64, std::bit_cast<std::uint64_t>(x));
      }
    }
    std::printf(printed == 0 ? " none found\n" : "\n");
  }
}

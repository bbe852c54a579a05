// Bit identity of the 4-wide and 8-wide vector exps with the platform's exp, on 10^8 random
// arguments and on every boundary neighbourhood, for each pattern this process can check.
//
// glibc runs one build of exp per process, so one pattern is checked per run: the ctest
// entries without a suffix check the platform's default build (fused on an FMA CPU), those
// ending in /glibc_plain_exp run with GLIBC_TUNABLES hiding FMA and AVX2 from glibc, so that
// exp is its plain build and the unfused pattern is checked. Our own CPU detection reads
// CPUID and still runs the vector code.
//
// Knobs: NLGC_VEXP_COUNT (random arguments, default 10^8), NLGC_VEXP_SEED.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include "exp_test_support.h"

namespace nlgc::vexp::test {
namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kReported = 8;

struct Mismatch {
  double x, got, want;
};

struct Outcome {
  std::uint64_t compared = 0;
  std::uint64_t mismatches = 0;
  std::vector<Mismatch> first;

  std::string describe() const {
    std::ostringstream text;
    text << mismatches << " of " << compared << " arguments differ; first ones:";
    for (const Mismatch& m : first) {
      text << "\n  exp(" << hex(m.x) << ") = " << hex(m.want) << ", vector gave " << hex(m.got);
    }
    return text.str();
  }
};

// Compares candidate with the platform's exp on chunks 0 .. chunks-1, in parallel; fill(c,
// args) writes the arguments of chunk c into args (resizing it), and must depend on c only,
// so that the arguments do not depend on the number of threads.
template <class Fill>
Outcome compare_chunks(ExpBatchFn candidate, std::uint64_t chunks, Fill fill) {
  Outcome total;
#pragma omp parallel
  {
    Outcome mine;
    std::vector<double> args, got, want;
#pragma omp for schedule(dynamic, 4)
    for (std::uint64_t c = 0; c < chunks; ++c) {
      fill(c, args);
      got.resize(args.size());
      want.resize(args.size());
      candidate(args.data(), got.data(), args.size());
      exp_batch_scalar(args.data(), want.data(), args.size());
      mine.compared += args.size();
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (same_result(got[i], want[i])) continue;
        if (mine.mismatches++ < kReported) mine.first.push_back({args[i], got[i], want[i]});
      }
    }
#pragma omp critical
    {
      total.compared += mine.compared;
      total.mismatches += mine.mismatches;
      for (const Mismatch& m : mine.first) {
        if (total.first.size() < kReported) total.first.push_back(m);
      }
    }
  }
  return total;
}

Outcome compare_list(ExpBatchFn candidate, const std::vector<double>& list) {
  const std::uint64_t chunks = (list.size() + kChunk - 1) / kChunk;
  return compare_chunks(candidate, chunks, [&](std::uint64_t c, std::vector<double>& args) {
    const auto begin = list.begin() + static_cast<std::ptrdiff_t>(c * kChunk);
    const std::size_t left = static_cast<std::size_t>(list.end() - begin);
    args.assign(begin, begin + static_cast<std::ptrdiff_t>(std::min(kChunk, left)));
  });
}

// Mostly the kernels' range [-746, 0]; also [-50, 0], where most kernel values fall, positive
// arguments past the overflow at 709.78, magnitudes from 2^-64 up in every binade, and random
// bit patterns (NaNs, infinities, huge values).
double draw(std::uint64_t& state) {
  const std::uint64_t pick = splitmix64(state) % 16;
  if (pick < 8) return -746.0 * unit(state);
  if (pick < 11) return -50.0 * unit(state);
  if (pick < 13) return 712.0 * unit(state);
  if (pick < 15) {
    const std::uint64_t r = splitmix64(state);
    const double magnitude = std::ldexp(1.0 + static_cast<double>(r >> 11) * 0x1p-53,
                                        static_cast<int>(r % 74) - 64);
    return (r & 1024) ? -magnitude : magnitude;
  }
  return std::bit_cast<double>(splitmix64(state));
}

// Only the pattern of glibc's build in this process is checked; see the header of this file.
class ExpBits : public VectorExpTest {
 protected:
  ExpBatchFn candidate() const { return batch_of(GetParam()); }
};

TEST_P(ExpBits, RandomArguments) {
  const std::uint64_t seed = env_u64("NLGC_VEXP_SEED", 0x7665787062697473);
  const std::uint64_t count = env_u64("NLGC_VEXP_COUNT", 100'000'000);
  const std::uint64_t chunks = (count + kChunk - 1) / kChunk;
  const Outcome outcome = compare_chunks(candidate(), chunks, [&](std::uint64_t c, auto& args) {
    std::uint64_t state = seed ^ (c * 0xd1342543de82ef95);
    args.resize(kChunk);
    for (double& x : args) x = draw(state);
  });
  EXPECT_EQ(outcome.mismatches, 0u) << "seed " << seed << " (NLGC_VEXP_SEED), "
                                    << outcome.describe();
}

// 2^16 consecutive doubles on each side of every point where exp or the vector path changes
// regime, with both signs.
TEST_P(ExpBits, BoundaryNeighbourhoods) {
  constexpr double kCentres[] = {
      0.0,
      std::numeric_limits<double>::min(),
      0x1p-54,             // the vector path's 1 + x below
      0x1p-53,
      512.0,               // the scalar exp from here on
      708.3964185322641,   // -ln(DBL_MIN): subnormal results below its negative
      709.782712893384,    // ln(DBL_MAX): overflow above
      745.1332191019412,   // -ln(2^-1075): results round to 0 below its negative
      746.0,
      1024.0,
  };
  constexpr int kSteps = 1 << 16;
  std::vector<double> list;
  for (const double centre : kCentres) {
    for (const double sign : {1.0, -1.0}) {
      double up = sign * centre, down = sign * centre;
      list.push_back(up);
      for (int i = 0; i < kSteps; ++i) {
        list.push_back(up = std::nextafter(up, std::numeric_limits<double>::infinity()));
        list.push_back(down = std::nextafter(down, -std::numeric_limits<double>::infinity()));
      }
    }
  }
  const Outcome outcome = compare_list(candidate(), list);
  EXPECT_EQ(outcome.mismatches, 0u) << outcome.describe();
}

// Where x * N/ln2 is within a few ulps of a half-integer, k rounds either way and the fused
// and unfused kd0 may pick different table rows; random arguments hardly ever land there.
TEST_P(ExpBits, RoundingBoundariesOfK) {
  constexpr double kInvLn2N = 0x1.71547652b82fep7;  // 128 / ln 2
  constexpr long kMaxK = 94548;                      // 512 * 128 / ln 2, rounded up
  std::vector<double> list;
  for (long k = -kMaxK; k < kMaxK; ++k) {
    double x = (static_cast<double>(k) + 0.5) / kInvLn2N;
    for (int i = 0; i < 4; ++i) x = std::nextafter(x, -1e300);
    for (int i = 0; i < 9; ++i, x = std::nextafter(x, 1e300)) list.push_back(x);
  }
  const Outcome outcome = compare_list(candidate(), list);
  EXPECT_EQ(outcome.mismatches, 0u) << outcome.describe();
}

TEST_P(ExpBits, SpecialValues) {
  using limits = std::numeric_limits<double>;
  std::vector<double> list = {
      limits::infinity(), limits::quiet_NaN(), limits::signaling_NaN(),
      std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}),  // NaN with payload 1
      limits::max(), limits::min(), limits::denorm_min(), 0.0,
      1e-300, 1e-17, 0.5, 1.0, 2.0, 100.0, 700.0, 709.0, 709.78, 709.79, 710.0, 745.0,
      1000.0, 1e10, 1e300,
  };
  for (std::size_t i = 0, n = list.size(); i < n; ++i) list.push_back(-list[i]);
  const Outcome outcome = compare_list(candidate(), list);
  EXPECT_EQ(outcome.mismatches, 0u) << outcome.describe();
}

INSTANTIATE_TEST_SUITE_P(VectorExp, ExpBits, ::testing::ValuesIn(kVectorExps));

}  // namespace
}  // namespace nlgc::vexp::test

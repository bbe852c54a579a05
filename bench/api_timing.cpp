/*
 * Runs one library test repeatedly and keeps the fastest run with its team size and result, from
 * which callers derive rates and compare bits.
 */
#include "api_timing.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>

#include "nlgc/testing.hpp"

namespace nlgc_bench {

int coordinates(const Configuration& c) { return nlgc::coordinates(c.lags, c.conditioning); }

double kernel_values(int n) {
  // In double, because n * n overflows a 32-bit int from n = 46341. For n = 3 the count is 9 + 48
  // = 57.
  const double m = n;
  return m * m + 8.0 * m * (m - 1.0);
}

Timed time_test(const Sample& sample, const Configuration& c, int threads, int repeat,
                int surrogates, bool sharpening) {
  // The sample must hold at least c.conditioning series, or the range runs past its end.
  std::vector<nlgc::Series> conditioning(sample.conditioning.begin(),
                                         sample.conditioning.begin() + c.conditioning);
  nlgc::Options options;
  options.lags = c.lags;
  options.threads = threads;
  options.permutation.surrogates = surrogates;
  options.sharpening = sharpening;
  Timed best;
  for (int r = 0; r < std::max(repeat, 1); ++r) {
    const auto start = std::chrono::steady_clock::now();
    nlgc::Result result = nlgc::run_test(sample.x, sample.y, conditioning, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first run is always taken, since best.seconds starts at 0 and no time is below that.
    if (r == 0 || seconds < best.seconds) {
      best.seconds = seconds;
      best.threads = nlgc::testing::last_run().threads;
      best.result = std::move(result);
    }
  }
  return best;
}

bool same_bits(const nlgc::Result& a, const nlgc::Result& b) {
  // Unlike ==, comparing bits tells 0.0 from -0.0 and lets identical nans match.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  return a.n == b.n && bits(a.T2) == bits(b.T2) && bits(a.T2_z) == bits(b.T2_z) &&
         bits(a.p_T2) == bits(b.p_T2) && bits(a.HJ) == bits(b.HJ) &&
         bits(a.HJ_z) == bits(b.HJ_z) && bits(a.p_HJ) == bits(b.p_HJ);
}

}  // namespace nlgc_bench

/*
 * Measures the throughput of one exp batch function, picked by implementation name, by calling it
 * repeatedly on a fixed set of pseudo-random arguments and keeping the highest rate.
 */
#include "exp_rate.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "vexp/exp8_select.h"
#include "vexp/exp_batch.h"

namespace nlgc_bench {

double exp_rate(const std::string& implementation, int repeat) {
  namespace vexp = nlgc::vexp;
  vexp::ExpBatchFn batch = nullptr;
  // Both names share the scalar batch; a name that matches nothing leaves the pointer null and
  // returns 0 below.
  if (implementation == "scalar" || implementation == "avx2") batch = vexp::exp_batch_scalar;
  if (implementation == "avx2_vexp_fused") batch = vexp::exp_batch_fused;
  if (implementation == "avx2_vexp_unfused") batch = vexp::exp_batch_unfused;
  if (implementation == "avx512_vexp_fused") batch = vexp::exp_batch8_fused;
  if (implementation == "avx512_vexp_unfused") batch = vexp::exp_batch8_unfused;
  if (batch == nullptr) return 0.0;
  // Input and output take 16 KiB each.
  constexpr std::size_t kCount = 2048;
  constexpr int kRounds = 2000;
  std::vector<double> in(kCount), out(kCount);
  std::uint64_t state = 0x657870726174;
  for (double& x : in) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The top 53 bits scaled by 2^-53 lie in [0, 1), so x falls in (-30, 0]; a fraction of 0.5
    // gives -15.
    x = -30.0 * static_cast<double>(state >> 11) * 0x1p-53;
  }
  double best = 0.0;
  for (int r = 0; r < std::max(repeat, 1); ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) batch(in.data(), out.data(), kCount);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One repeat makes 2048 * 2000 = 4,096,000 exps, so 4.096 ms means a rate of 1.
    best = std::max(best, kCount * static_cast<double>(kRounds) / seconds / 1e9);
  }
  return best;
}

}  // namespace nlgc_bench

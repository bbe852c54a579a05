// exp over arrays with the 8-wide exp, and its self-check; the remainder of an array is padded
// to 8 lanes.
#include <cstring>

#include "cpu.h"
#include "vexp/exp8_select.h"
#include "vexp/vector_exp8.h"

namespace nlgc::vexp {
namespace {

// Each block is loaded whole before its results are stored, which is what allows in and out to be
// the same array.
template <bool Fused>
NLGC_TARGET_AVX512 void exp_batch_avx512(const double* in, double* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    _mm512_storeu_pd(out + i, exp8_exact<Fused>(_mm512_loadu_pd(in + i)));
  }
  // For count = 11 the loop handles 8 values and this block the last 3. Going through the padded
  // copy keeps reads and writes within count; the results of the zero lanes are discarded.
  if (i < count) {
    alignas(64) double padded[8] = {};
    const std::size_t rest = count - i;
    std::memcpy(padded, in + i, rest * sizeof(double));
    _mm512_store_pd(padded, exp8_exact<Fused>(_mm512_load_pd(padded)));
    std::memcpy(out + i, padded, rest * sizeof(double));
  }
}

}  // namespace

void exp_batch8_unfused(const double* in, double* out, std::size_t count) {
  exp_batch_avx512<false>(in, out, count);
}

void exp_batch8_fused(const double* in, double* out, std::size_t count) {
  exp_batch_avx512<true>(in, out, count);
}

ExpPath self_checked_exp8_path() {
  static const ExpPath chosen = [] {
    // Without AVX-512 both candidates are null and never called, so the choice falls to Scalar.
    const bool vector = cpu::runs_here(cpu::kAvx512);
    return choose_exp_path(vector ? exp_batch8_fused : nullptr,
                           vector ? exp_batch8_unfused : nullptr);
  }();
  return chosen;
}

}  // namespace nlgc::vexp

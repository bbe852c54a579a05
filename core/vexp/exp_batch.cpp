// exp over arrays with the 4-wide vector exp; the remainder of an array is padded to 4 lanes.
#include "vexp/exp_batch.h"

#include <cstring>

#include "vexp/vector_exp.h"

namespace nlgc::vexp {
namespace {

template <bool Fused>
NLGC_TARGET_AVX2_FMA void exp_batch_avx2(const double* in, double* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm256_storeu_pd(out + i, exp4_exact<Fused>(_mm256_loadu_pd(in + i)));
  }
  if (i < count) {
    // Padding lanes hold 0, an argument of the vector path itself.
    alignas(32) double padded[4] = {0.0, 0.0, 0.0, 0.0};
    const std::size_t rest = count - i;
    std::memcpy(padded, in + i, rest * sizeof(double));
    _mm256_store_pd(padded, exp4_exact<Fused>(_mm256_load_pd(padded)));
    std::memcpy(out + i, padded, rest * sizeof(double));
  }
}

}  // namespace

void exp_batch_unfused(const double* in, double* out, std::size_t count) {
  exp_batch_avx2<false>(in, out, count);
}

void exp_batch_fused(const double* in, double* out, std::size_t count) {
  exp_batch_avx2<true>(in, out, count);
}

void exp_batch(ExpPath path, const double* in, double* out, std::size_t count) {
  switch (path) {
    case ExpPath::Fused:
      return exp_batch_fused(in, out, count);
    case ExpPath::Unfused:
      return exp_batch_unfused(in, out, count);
    case ExpPath::Scalar:
      break;
  }
  exp_batch_scalar(in, out, count);
}

void exp_batch(const double* in, double* out, std::size_t count) {
  exp_batch(current_exp_path(), in, out, count);
}

}  // namespace nlgc::vexp

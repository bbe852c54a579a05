// The platform's scalar exp, kept in a file of its own so that no caller sees through the
// call and folds exp of a constant at compile time.
#include <cmath>
#include <cstddef>

#include "vexp/exp_batch.h"
#include "vexp/vector_exp.h"

namespace nlgc::vexp {

double platform_exp(double x) { return std::exp(x); }

void exp_lanes_scalar(const double* in, double* out, int lanes) {
  for (int lane = 0; lane < 4; ++lane) {
    if ((lanes >> lane) & 1) out[lane] = std::exp(in[lane]);
  }
}

void exp_batch_scalar(const double* in, double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = std::exp(in[i]);
}

}  // namespace nlgc::vexp

// One test through the library, timed: what the kernel-rate table and the benchmark's large
// run share.
#pragma once

#include <vector>

#include "nlgc/nlgc.hpp"
#include "sample.h"

namespace nlgc_bench {

// A configuration of one test: its conditioning series (the first ones of the sample) and lags.
struct Configuration {
  const char* label;
  int conditioning;
  nlgc::Lags lags;
};

int coordinates(const Configuration& c);

// Kernel values (exps) of one test of n observations: n^2 in the sharpening, which moves every
// coordinate with one joint kernel per pair, and the four groups' kernels of the n (n - 1)
// ordered pairs in each of the two passes.
double kernel_values(int n);

struct Timed {
  double seconds = 0;  // best of the repeats
  int threads = 0;     // the largest team a loop had
  nlgc::Result result;
};

// Best of `repeat` runs of the test on `threads` threads (0: every thread the process may use),
// with `surrogates` permutation surrogates (0: none), with or without the sharpening.
Timed time_test(const Sample& sample, const Configuration& c, int threads, int repeat,
                int surrogates = 0, bool sharpening = true);

// Whether two results hold the same bits in every statistic and p-value.
bool same_bits(const nlgc::Result& a, const nlgc::Result& b);

}  // namespace nlgc_bench

// Internal to the core: the kernel sums of one test: the leave-one-out densities of the four
// kernel groups, the U-statistic projection h, the correlation integrals C, the HJ numerator
// and T2.
#pragma once

#include <array>
#include <vector>

#include "kernels/shape.h"
#include "stats/run_context.h"

namespace nlgc::stats {

struct KernelSums {
  std::array<std::vector<double>, kernels::kGroups> A;  // per group: density estimate minus C[g]
  std::vector<double> h;                       // centred projection of every observation
  double C[kernels::kGroups] = {0.0, 0.0, 0.0, 0.0};     // per group: sum of densities / (n - 1)
  double HJ = 0.0;                             // S_joint / S_past - S_without_cause / S_cond
  double T2 = 0.0;
};

struct Bandwidth {
  double test;        // EPS
  double sharpening;  // eps2; 0: no sharpening, the kernels see the columns as they are
};

// The threads that a loop over n observations keeps busy enough to be worth waking, at most
// `team`: 1 for short series, `team` for long ones.
int threads_worth(int n, int team);

// columns: layout.coords() columns of n values each, on the context's implementation and
// team; notes the largest team one of its loops had in its tally. Throws Error(cancelled) when
// its cancel flag asks to stop between blocks, std::bad_alloc when a work array cannot
// be had.
KernelSums kernel_sums(const kernels::Layout& layout, const std::vector<const double*>& columns,
                       int n, const Bandwidth& bandwidth, const RunContext& context);

}  // namespace nlgc::stats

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

// The first pass's sums of the two groups without the cause coordinates (without_cause and
// conditioning), per observation, before the division by n - 1. Without sharpening they read
// only the effect, lead and conditioning columns, which every surrogate of a test shares with
// its observed run: formed once, they serve every surrogate.
struct CauseFreeSums {
  std::vector<double> without_cause, conditioning;  // kernels::padded_count(n) entries each
};

// The threads that a loop over n observations keeps busy enough to be worth waking, at most
// `team`: 1 for short series, `team` for long ones.
int threads_worth(int n, int team);

// columns: layout.coords() columns of n values each, on the context's implementation and
// team; notes the largest team one of its loops had in its tally. Throws Error(cancelled) when
// its cancel flag asks to stop between blocks, std::bad_alloc when a work array cannot
// be had. With `shared` (only without sharpening: bandwidth.sharpening == 0), a first pass in
// tiles (on one thread) takes the sums of the groups without the cause from it and forms the
// other two alone; by rows it forms all four. The bits are those of the whole pass when
// `shared` came from cause_free_sums on columns whose non-cause columns are these.
KernelSums kernel_sums(const kernels::Layout& layout, const std::vector<const double*>& columns,
                       int n, const Bandwidth& bandwidth, const RunContext& context,
                       const CauseFreeSums* shared = nullptr);

// The sums of the groups without the cause of columns as in kernel_sums, without sharpening,
// on the context's team (a first pass by rows, of which they are two groups); the values of
// the cause columns do not enter them. Throws as kernel_sums.
CauseFreeSums cause_free_sums(const kernels::Layout& layout,
                              const std::vector<const double*>& columns, int n, double EPS,
                              const RunContext& context);

// The pieces of kernel_sums that a test run in blocks of rows elsewhere shares with it, so
// that both give the same bits:
// C2 of the sharpening: the sharpened coordinate is (C2 * num) / den + x.
double sharpening_factor(double EPS, double eps2);
// 6 (n - 1), the divisor of the second pass's cross terms, formed in 64 bits.
double cross_divisor(int n);
// The first pass's sums of rows 0 .. n - 1 (sums[g][i], every group) divided by n - 1 in
// place: the densities f[g][i].
void divide_first_pass(double* const* sums, int n);
// The first term of h[i] from the densities, to which the second pass adds its cross terms.
double projection_start(const double* const* f, int i);
// The statistics from the densities f[g][0 .. n - 1] and the projection after the second
// pass, by the serial sums over i in ascending order.
KernelSums sums_from_passes(const double* const* f, const double* projection, int n);

}  // namespace nlgc::stats

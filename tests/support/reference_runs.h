// The literal references on a generated case: the general reference for one test in any
// configuration, and for the programs' four runs the lag-1 reference driven exactly as the
// programs drive it (in their configurations) or the general one with the programs'
// transforms (elsewhere).
#pragma once

#include <array>
#include <vector>

#include "cases.h"
#include "nlgc/result.hpp"

namespace nlgc_test {

using Columns = std::vector<std::vector<double>>;

// What a reference computed for one run: its result and the kernel sums behind it.
struct ReferenceRun {
  const char* reference = "";  // which reference computed it
  nlgc::Result result;         // n, d, bandwidths, K and both statistics
  Columns columns;             // the transformed coordinate columns; empty if not shown
  std::vector<double> h;
  std::array<std::vector<double>, 4> A;
  double C[4] = {0, 0, 0, 0};
  double HJ = 0.0, T2 = 0.0;
  bool has_flags = false;      // the lag-1 binding also decides the variance flags
  bool T2_unreliable = false, HJ_unreliable = false;
};

ReferenceRun reference_test(const Case& c);
std::array<ReferenceRun, 4> reference_four_runs(const Case& c);

}  // namespace nlgc_test

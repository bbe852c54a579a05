// Runs one case through the library on one implementation and on 1, 2, 3 and 8 threads, and lists every value whose 64-bit pattern differs from the reference's
// (NaNs count as equal whatever their sign and payload): every field of each result, and,
// through the internal kernel sums, the transformed columns, h, A and C entry by entry. It
// also checks that the forced implementation and the thread count are the ones that ran.
#pragma once

#include <string>
#include <vector>

#include "cases.h"
#include "kernels/implementation.h"

namespace nlgc_test {

struct Mismatch {
  std::string config;  // e.g. "avx2, 3 threads"
  std::string what;    // e.g. "run 2: T2_z"
  std::string expected, actual;
};

struct Outcome {
  std::vector<Mismatch> mismatches;
  bool finite = false;  // the reference's standardised statistics are numbers (T2_z or HJ_z)
};

// The implementation must run here (see skip_reason).
Outcome compare_case(const Case& c, const nlgc::kernels::ImplementationInfo& implementation);

// The case, the first few mismatches, and how to replay the case on its own.
std::string report(const Case& c, const std::vector<Mismatch>& mismatches,
                   const std::string& replay);

}  // namespace nlgc_test

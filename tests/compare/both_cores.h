// Runs one generated case through the production core and the reference and lists every
// value whose 64-bit pattern differs (NaNs count as equal whatever their sign and payload).
#pragma once

#include <string>
#include <vector>

#include "test_case.h"

namespace nlgc_test {

struct Mismatch {
  std::string where;  // e.g. "run 2 (mode 1): h[17]"
  double reference;
  double production;
};

std::vector<Mismatch> run_both(const Case& c);

// The case, the first few mismatches, and how to replay the case on its own.
std::string report(const Case& c, const std::vector<Mismatch>& mismatches,
                   const std::string& replay);

}  // namespace nlgc_test

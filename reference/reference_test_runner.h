// The literal reference behind the driver's test-runner seam, so that test builds of the
// programs can produce the output that the shipped programs must match.
#pragma once

#include "test_runner.h"

namespace nlgc_ref {

// The four tests on the lag-1 reference, each result filled from its shared state (n, d, the
// bandwidths, K, T2 and HJ with their standardised values and p-values, the variance flags).
nlgc_app::TestRunner reference_test_runner();

}  // namespace nlgc_ref

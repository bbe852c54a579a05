// Internal to the core: which implementation of the pair loops a test runs, chosen once at
// the entry of its O(n^2) work and never per pair (the public side is nlgc/testing.hpp).
#pragma once

#include "nlgc/testing.hpp"

namespace nlgc::detail {

using testing::Implementation;

// Records what a test ran, for testing::last_run.
void record_run(Implementation implementation, int threads);

}  // namespace nlgc::detail

// The machine's load average, printed beside the timings: on a shared machine it says how far
// they can be trusted.
#pragma once

#include <string>

namespace nlgc_bench {

// "1.23 0.98 0.75" (1, 5 and 15 minutes), or "unknown".
std::string load_average();

}  // namespace nlgc_bench

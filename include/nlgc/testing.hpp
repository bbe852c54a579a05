// Hooks for tests and benchmarks: a switch that forces one implementation of the pair loops,
// the names to call them by, a record of what the latest test ran, and the number of
// surrogates a test holds at once. Every implementation gives the same bits; forcing one
// changes only the time, and so does the number held.
//
// The switch is process-wide (it is a test hook, not estimation state): force_implementation
// and reset_implementation must not race with a running test. The environment variable
// NLGC_IMPLEMENTATION (one of the names) forces an implementation from the first test of the
// process on; a name that is unknown or that this CPU cannot run is ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nlgc::testing {

// Every implementation by name, slowest first: "scalar", "avx2", "avx2_vexp_unfused", ...
std::vector<std::string> implementation_names();

// Whether this process can run the named implementation (false for an unknown name).
bool runs_here(std::string_view implementation);

// The one in force: the fastest that runs here unless another was forced.
std::string implementation_in_force();

// Forces the named one for the following tests; false, changing nothing, if the name is
// unknown or the implementation does not run here.
bool force_implementation(std::string_view implementation);
void reset_implementation();

// What the latest test in this process ran: its implementation's name and the largest team
// of threads one of its loops had (0 before the first test).
struct RunTrace {
  std::string implementation;
  int threads = 0;
};
RunTrace last_run();

// How many surrogates' statistics a test keeps at once when it need not keep them all
// (Options::keep_surrogates false): beyond that many it runs them in pieces of that size,
// twice (the sums, then the squares around their mean), with the same bits as in one piece.
// 0 restores the default, 2^20. Process-wide, like the switch above: not while a test runs.
void set_surrogates_in_memory(int surrogates);

}  // namespace nlgc::testing

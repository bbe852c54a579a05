// The implementations of the pair loops that a test compares, and the thread counts it runs
// them on: the serial loop, the smallest split, an odd split whose blocks do not divide n
// evenly, and more threads than a small run has blocks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "kernels/implementation.h"

namespace nlgc::kernels {

// A test's parameter prints as its name.
inline void PrintTo(const ImplementationInfo& info, std::ostream* os) { *os << info.name; }

}  // namespace nlgc::kernels

namespace nlgc_test {

inline constexpr int kThreadCounts[] = {1, 2, 3, 8};

// Every implementation this process runs, slowest first, restricted to the names in `only`
// (comma-separated) when it is not empty; an unknown name fails the test.
std::vector<nlgc::kernels::ImplementationInfo> implementations_here(const std::string& only = "");

// Every implementation, whether it runs here or not: the parameters of the tests that run
// once per implementation, so that a test's name says which one it ran.
std::vector<nlgc::kernels::ImplementationInfo> every_implementation();

// Why a test of this implementation does not run: this process cannot run it, or it is not
// among the names in `only` (comma-separated; empty: every one). Empty if it runs.
std::string skip_reason(const nlgc::kernels::ImplementationInfo& implementation,
                        const std::string& only = "");

// Forces an implementation for its lifetime and restores the default choice after.
class ForcedImplementation {
 public:
  explicit ForcedImplementation(nlgc::kernels::Implementation implementation);
  ~ForcedImplementation();
  ForcedImplementation(const ForcedImplementation&) = delete;
  ForcedImplementation& operator=(const ForcedImplementation&) = delete;
};

}  // namespace nlgc_test

// Which implementation of the pair loops a test runs, chosen once at the entry of its O(n^2)
// work and never per pair. Every implementation gives the same bits; the choice changes only
// the time.
//
// The implementations are the rows of one table (implementation.cpp), slowest first: its
// name, the instruction sets it needs (cpu.h), for a vector exp the self-check whose pattern
// it follows, and its pair loops per layout. Whether a row runs here, the default (the last
// row that runs here), the forcing switch and the record of what ran all read that table.
//
// The switch is process-wide (it is a test hook, not estimation state): force_implementation
// and reset_implementation must not race with a running test. The environment variable
// NLGC_IMPLEMENTATION (a name from the list) forces an implementation from the first test of
// the process on; a name that is unknown or that this CPU cannot run is ignored.
#pragma once

#include <span>
#include <string_view>

#include "cpu.h"
#include "kernels/shape.h"
#include "vexp/exp_select.h"

namespace nlgc::kernels {

struct PairKernels;

// In the order of the table's rows.
enum class Implementation : int {
  scalar,             // plain x86-64 code, one pair at a time; runs everywhere
  avx2,               // AVX2 arithmetic on four pairs at once, the platform's exp lane by lane
  avx2_vexp_unfused,  // AVX2 and the 4-wide exp in the pattern of the platform's plain exp
  avx2_vexp_fused,    // AVX2 and the 4-wide exp in the pattern of the platform's FMA exp
  avx512_vexp_unfused,  // AVX-512 on eight pairs at once, the 8-wide exp, plain pattern
  avx512_vexp_fused,    // AVX-512 on eight pairs at once, the 8-wide exp, FMA pattern
};

// A vector exp returns the platform's bits only in the fusing pattern that its self-check
// chose: `chosen` gives that choice, `pattern` is the row's. No check (null) for the
// platform's exp.
struct ExpPattern {
  vexp::ExpPath (*chosen)() = nullptr;
  vexp::ExpPath pattern = vexp::ExpPath::Scalar;
};

struct ImplementationInfo {
  Implementation id;
  const char* name;           // "scalar", "avx2", "avx2_vexp_unfused", ...
  cpu::Features cpu_features;  // what the CPU must offer (0 for none)
  ExpPattern exp;
  // Its table of pair loops for a layout of at most kMaxCoords coordinates.
  const PairKernels& (*kernels)(const Layout& layout);
};

// Every implementation, slowest first.
std::span<const ImplementationInfo> implementations();
const ImplementationInfo& implementation_info(Implementation implementation);
const char* implementation_name(Implementation implementation);
// The implementation of that name; false if no implementation has it.
bool implementation_named(std::string_view name, Implementation& implementation);

// Whether this process can run it: the CPU has the features (and the operating system saves
// their registers) and, for a vector exp, the self-check found its pattern to be the
// platform's exp.
bool runs_here(const ImplementationInfo& implementation);
bool runs_here(Implementation implementation);

// The fastest one that runs here; the one in force unless another was forced.
Implementation default_implementation();
Implementation implementation_in_force();

// Forces one for the following tests; false, changing nothing, if it does not run here.
bool force_implementation(Implementation implementation);
void reset_implementation();

// What the latest test in this process ran: its implementation and the largest team of
// threads one of its loops had (0 before the first test). The entry point that runs a test
// records it.
struct RunTrace {
  Implementation implementation = Implementation::scalar;
  int threads = 0;
};
RunTrace last_run();
void record_run(Implementation implementation, int threads);

}  // namespace nlgc::kernels

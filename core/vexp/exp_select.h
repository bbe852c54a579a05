// Which exp the core's kernel loops use, chosen once per process by a self-check.
//
// The vector exp (vector_exp.h) reproduces the platform's exp only if it follows the same
// fusing pattern as the build of exp that the platform picked at load time. Rather than
// guess, the first call of current_exp_path() compares both vector patterns with the
// platform's exp on a few thousand arguments and takes the first that matches everywhere:
// Fused, then Unfused, else the platform's scalar exp itself.
//
// All functions are thread-safe; set_exp_path and reset_exp_path are meant for tests and
// must not race with a running computation that reads the path.
#pragma once

#include <cstddef>
#include <vector>

namespace nlgc::vexp {

enum class ExpPath : int {
  Scalar,   // the platform's exp, one value at a time
  Unfused,  // 4-wide AVX2, the pattern of the platform's plain build
  Fused,    // 4-wide AVX2, the pattern of the platform's FMA build
};

const char* exp_path_name(ExpPath path);

// Whether this CPU can run the path (the core's probe, cpu.h). Both vector patterns need AVX2
// and FMA (every x86-64 CPU with AVX2 also has FMA); Scalar runs everywhere.
bool cpu_runs_exp_path(ExpPath path);

// The path in force: the self-check's choice unless a test forced another one.
ExpPath current_exp_path();

// Forces a path (tests). Returns false, changing nothing, if this CPU cannot run it.
bool set_exp_path(ExpPath path);

// Back to the self-check's choice.
void reset_exp_path();

// The self-check's choice; runs the check on the first call only.
ExpPath self_checked_exp_path();

// ---- the self-check, open to tests -------------------------------------------------------
// A candidate evaluates exp on in[0..count) into out[0..count).
using ExpBatchFn = void (*)(const double* in, double* out, std::size_t count);

// The arguments of the check: boundaries, special values, arguments on which the fused and
// unfused patterns (and patterns with one step fused differently) disagree, and random ones
// in [-746, 0] from a fixed seed.
const std::vector<double>& exp_check_arguments();

// True if the candidate returns the bits of the platform's exp on every check argument
// (any NaN matches any NaN).
bool exp_candidate_matches(ExpBatchFn candidate);

// The check: Fused if `fused` matches, else Unfused if `unfused` does, else Scalar. A null
// candidate (one the CPU cannot run) never matches.
ExpPath choose_exp_path(ExpBatchFn fused, ExpBatchFn unfused);

}  // namespace nlgc::vexp

// The 8-wide exp (vector_exp8.h): exp over arrays with it, and its own self-check, which picks
// the fusing pattern that matches the platform's exp exactly as the 4-wide check does
// (exp_select.h). Whether this CPU and its operating system run it is the core's probe's
// kAvx512 (cpu.h). Thread-safe.
#pragma once

#include <cstddef>

#include "vexp/exp_select.h"

namespace nlgc::vexp {

// out[i] = exp(in[i]) for i < count with the 8-wide exp in one pattern; only where
// cpu::runs_here(cpu::kAvx512). in and out may be the same array.
void exp_batch8_unfused(const double* in, double* out, std::size_t count);
void exp_batch8_fused(const double* in, double* out, std::size_t count);

// The pattern of the 8-wide exp that returns the platform's bits: Fused, else Unfused, else
// Scalar (also where the CPU lacks AVX-512). Runs the check on the first call only.
ExpPath self_checked_exp8_path();

}  // namespace nlgc::vexp

// exp over arrays, on the path chosen by the self-check (exp_select.h) or on a given one.
// Every result is bit-identical to the platform's exp, on every path. Thread-safe.
#pragma once

#include <cstddef>

#include "vexp/exp_select.h"

namespace nlgc::vexp {

// The platform's scalar exp, behind a call that no caller can constant-fold (a compiler that
// sees exp of a constant may fold it with its own, correctly rounded, exp).
double platform_exp(double x);

// out[i] = exp(in[i]) for i < count, on the current path. in and out may be the same array.
void exp_batch(const double* in, double* out, std::size_t count);
void exp_batch(ExpPath path, const double* in, double* out, std::size_t count);

// The paths one by one; the two vector ones only where cpu_runs_exp_path says so.
void exp_batch_scalar(const double* in, double* out, std::size_t count);
void exp_batch_unfused(const double* in, double* out, std::size_t count);
void exp_batch_fused(const double* in, double* out, std::size_t count);

}  // namespace nlgc::vexp

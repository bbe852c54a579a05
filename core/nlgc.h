// The statistical core of the nonparametric conditional Granger-causality test.
//
// One core serves both programs: the number of conditioning series W (1 for nlgc, 2 for
// nlgc_4vars) is a template argument of the implementation; the public entry points below
// keep the classic argument lists and forward to it.
//
// Floating point contract: every result is bit-identical to the straightforward order of
// operations (each operation rounded on its own, sums over observations in ascending index
// order, the platform's exp/erf/sqrt), whatever the code path or thread count.
//
// The core never prints, never exits and never opens a file; degenerate data come back as
// IEEE infinities and NaNs.
//
// Thread safety: the shared estimation state below is process-wide; redun and testcaus write
// it and are not re-entrant (inside, redun runs its pair loops on several threads: see
// code_path.h). normalise, uniform, InsertionSort and phihat touch only their arguments.
#pragma once

#include <array>
#include <vector>

#include "code_path.h"  // code path and thread count of the O(n^2) work

namespace nlgc {

// ---- built-in constants common to both programs -------------------------------------------
inline constexpr int Ndat = 15000;  // capacity of every series
inline constexpr int Mmax = 1;      // the lag; first time index of the lagged sums

// Kernel groups, in the order used by A, C and the HJ gradient.
enum Group : int { XYZW = 0, XYW = 1, YZW = 2, YW = 3 };
inline constexpr int kGroups = 4;

// ---- shared estimation state -------------------------------------------------------------
// Run-wide parameters, set once by the driver from the series length N.
extern double EPS;               // kernel bandwidth of the test
extern double eps2;              // bandwidth of the sharpening kernel
extern double C2;                // sharpening multiplier EPS^2 / (2 eps2^2)
extern int K;                    // number of lags of the long-run variances
extern std::vector<double> ohm;  // K Bartlett lag weights

// Per-run results and work arrays; storage sized once by the driver (allocate_shared_arrays).
extern int n;                                  // observations of the current run
extern std::vector<double> h;                  // centred U-statistic projection, N entries
extern std::array<std::vector<double>, 4> A;   // per group: density estimate minus C[g]
extern double C[4];                            // per group: sum of densities / (n - 1)
extern double Q;                               // HJ numerator
extern double T2;                              // raw T2 statistic
extern std::vector<double> cov;                // autocovariances of h, K entries
extern double T2_TVAL, p_T2;                   // standardised T2 and its p-value
extern double HJ_TVAL, p_HJ;                   // standardised HJ and its p-value

// Sizes h and A to N entries and cov to K entries (zeroed); release_shared_arrays frees them
// together with ohm.
void allocate_shared_arrays(int N, int K);
void release_shared_arrays();

// ---- marginal transforms -----------------------------------------------------------------
void normalise(double* series, int n);
void uniform(double* series, int n);
void InsertionSort(double* values, int* rank, int n);

// ---- data sharpening ---------------------------------------------------------------------
// Sharpened value of the coordinate named by label ("x", "y", "z", "q"[, "u"]) at point j;
// 0 for a label that names no coordinate.
double phihat(const double* x, const double* y, const double* z, const double* q,
              const char* label, int j, int n, double eps2, double C2);
double phihat(const double* x, const double* y, const double* z, const double* q,
              const double* u, const char* label, int j, int n, double eps2, double C2);

// ---- kernel sums and projections ---------------------------------------------------------
// Writes n, entries 0 .. n-1 of h and of every A[g], C, Q and T2; reads eps2 and C2. h and A
// normally hold N >= n entries; shorter ones are grown to n. Fewer than two observations
// divide by zero and give NaNs, within bounds.
void redun(const double* x, const double* y, const double* z, const double* q, int n,
           double EPS);
void redun(const double* x, const double* y, const double* z, const double* q,
           const double* u, int n, double EPS);

// ---- test statistics and p-values ------------------------------------------------------------
// mode > 0: rank transform; otherwise standardisation. Transforms the arrays in place, runs
// redun, then writes cov (grown to K entries if shorter), T2_TVAL, p_T2, HJ_TVAL and p_HJ;
// ohm must hold K weights.
void testcaus(double* z, double* x, double* y, double* q, int count, double EPS, int mode);
void testcaus(double* z, double* x, double* y, double* q, double* u, int count, double EPS,
              int mode);

// Upper tail of the standard normal distribution, 1 - Phi(s).
double tail(double s);

}  // namespace nlgc

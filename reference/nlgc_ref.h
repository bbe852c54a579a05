// Literal reference of the statistical core, for tests only.
//
// Every routine is written out plainly, step by step, in the order of operations that the
// production core must reproduce bit for bit: each operation rounded on its own, sums over
// observations in ascending index order, integers formed in int and then converted. Nothing
// is shared between the sharpened coordinates of a point, nothing is cached, and the two
// programs (one or two conditioning series) each have their own copy of every routine. It is
// slow on purpose; its only job is to be obviously right.
//
// The reference keeps its own shared estimation state under the production names, so that a
// test can run both cores on the same input and compare the two states entry by entry.
#pragma once

#include <array>
#include <vector>

namespace nlgc_ref {

inline constexpr int Mmax = 1;  // the lag; first time index of the lagged sums

// ---- shared estimation state -------------------------------------------------------------
extern double EPS;
extern double eps2;
extern double C2;
extern int K;
extern std::vector<double> ohm;

extern int n;
extern std::vector<double> h;
extern std::array<std::vector<double>, 4> A;  // groups XYZW, XYW, YZW, YW
extern double C[4];
extern double Q;
extern double T2;
extern std::vector<double> cov;
extern double T2_TVAL, p_T2;
extern double HJ_TVAL, p_HJ;

// ---- marginal transforms -----------------------------------------------------------------
void normalise(double* x, int n);
void uniform(double* x, int n);
void InsertionSort(double* values, int* rank, int n);

// ---- data sharpening ---------------------------------------------------------------------
double phihat(const double* x, const double* y, const double* z, const double* q,
              const char* label, int j, int n, double eps2, double C2);
double phihat(const double* x, const double* y, const double* z, const double* q,
              const double* u, const char* label, int j, int n, double eps2, double C2);

// ---- kernel sums and projections ---------------------------------------------------------
void redun(const double* x, const double* y, const double* z, const double* q, int n,
           double EPS);
void redun(const double* x, const double* y, const double* z, const double* q, const double* u,
           int n, double EPS);

// ---- test statistics and p-values --------------------------------------------------------
void testcaus(double* z, double* x, double* y, double* q, int count, double EPS, int mode);
void testcaus(double* z, double* x, double* y, double* q, double* u, int count, double EPS,
              int mode);

// The part of testcaus after redun: V, the gradient, both long-run variances, the
// standardised values and their p-values, from n, A, C, Q, T2, h, K and ohm as they stand.
// Exposed so that tests can feed it a chosen h or A.
void statistics();

double tail(double s);

}  // namespace nlgc_ref

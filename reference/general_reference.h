// Literal reference of one test in its general form, for tests only: any number of
// conditioning series (none included), any lags, any sequence of transforms, chosen or
// default bandwidths and variance lags.
//
// It is the lag-1 reference written out once more over a list of coordinate columns instead
// of named series: the same order of every operation, each rounded on its own, sums over
// observations in ascending index order, and the integers n*(n-1), 6*(n-1) and 2*(n-k)
// formed in 64 bits. Nothing is shared between the sharpened coordinates of a point, nothing
// is cached, and there is no global state: every call works on its own locals only.
//
// Embedding. With lags lX, lY, l1 ... lk and L the largest of them, a run has n = N - L
// observations; observation i = 0 .. n-1 stands at time t = L - 1 + i and holds, in this
// order, the coordinates
//   x_t, x_{t-1}, ..., x_{t-lX+1}        the cause
//   y_t, y_{t-1}, ..., y_{t-lY+1}        the effect
//   z = y_{t+1}                          the lead
//   q_t, ..., q_{t-l1+1}, u_t, ...       each conditioning series in turn
// so that lag 1 gives x y z q [u] over t = 0 .. N-2.
//
// Kernel groups, in the order of A, C and f (coordinates keep the order above in each):
//   0  all coordinates      1  all but the lead
//   2  all but the cause    3  the effect and conditioning coordinates alone
#pragma once

#include <array>
#include <vector>

#include "nlgc/options.hpp"
#include "nlgc/result.hpp"

namespace nlgc_ref::general {

using Column = std::vector<double>;
using Columns = std::vector<Column>;

struct Config {
  std::vector<double> cause, effect;              // N values each
  std::vector<std::vector<double>> conditioning;  // k >= 0 series, N values each
  int lag_cause = 1, lag_effect = 1;
  std::vector<int> lag_conditioning;  // k entries, or empty for lag 1 throughout
  // Applied to every coordinate column in turn; {} and {none} leave the values as given.
  // {standardise, ranks} is the programs' second run of a direction. A list that begins with
  // differences runs on the first differences of every series (N - 1 values), its columns
  // standardised, then through the rest of the list.
  std::vector<nlgc::Transform> transforms;
  double bandwidth = 0, sharpening_bandwidth = 0;  // 0: the default rule by d
  bool sharpening = true;  // false: the sharpened columns are the columns themselves
  int variance_lags = 0;                           // 0: (int)sqrt(sqrt((double)N))
  // Leave out every observation with a NaN or an infinity in any coordinate; the rest are
  // used as if consecutive, and N is taken as their number plus L.
  bool drop_incomplete = false;
};

// Everything one run computes on its way to the result.
struct Intermediates {
  int n = 0, d = 0, L = 0, dropped = 0;
  Columns columns;                          // d columns of n values, after the transforms
  Columns sharpened;                        // d columns of n values (copies when off)
  std::array<std::vector<double>, 4> f, A;  // leave-one-out densities and f - C, per group
  std::vector<double> h;                    // centred projection of every observation
  double C[4] = {0, 0, 0, 0};
  double Q = 0, T2 = 0, var_T2 = 0, var_HJ = 0;
};

// One test. Throws std::invalid_argument for series of different lengths, a lag below 1,
// a lag list whose size is not k, fewer than two observations (complete ones, when dropping),
// or negative variance lags. The result carries n, the dropped count, d, the bandwidths, K and
// both statistics; permutation and diagnostics stay empty.
nlgc::Result run(const Config& config, Intermediates* out = nullptr);

// ---- embedding ---------------------------------------------------------------------------
void check(const Config& config);
int conditioning_lag(const Config& config, int series);  // 1 when no lags are listed
int largest_lag(const Config& config);                   // L
int coordinate_count(const Config& config);              // d
Columns embed(const Config& config);                     // d columns of n = N - L values
// The rows (observations) of the columns whose every value is finite, the others left out.
Columns complete_rows(const Columns& columns);
// The coordinate indices of each kernel group, in the order their squares are added.
std::array<std::vector<int>, 4> kernel_groups(const Config& config);

// ---- marginal transforms -----------------------------------------------------------------
void normalise(Column& column);
void insertion_sort(Column& values, std::vector<int>& rank);
void uniform(Column& column);
void transform(Column& column, const std::vector<nlgc::Transform>& transforms);
Column first_differences(const Column& series);  // x[t] - x[t-1], t = 1 .. N-1
// The configuration on the first differences of its series when its transforms begin with
// differences (which become standardise), else the configuration itself.
Config differenced(const Config& config);

// ---- run-wide parameters -----------------------------------------------------------------
double default_bandwidth(int N, int d);             // 2.4 * N^r, r = -2 / (d + 8)
double default_sharpening_bandwidth(int N, int d);  // 4.0 * N^s, s = -1 / (d + 3)
int default_variance_lags(int N);
std::vector<double> bartlett_weights(int K);  // 1, then 2 * (1 - k / K)

// ---- data sharpening ---------------------------------------------------------------------
// Coordinate c of point j moved along the mean shift of the joint kernel over all columns.
double sharpen(const Columns& columns, int c, int j, double eps2, double C2);

// ---- kernel sums and projections ---------------------------------------------------------
// From s.n, s.columns and s.sharpened: writes s.f, s.h, s.A, s.C, s.Q and s.T2.
void kernel_sums(Intermediates& s, const std::array<std::vector<int>, 4>& groups, double EPS);

// ---- test statistics ---------------------------------------------------------------------
struct Standardised {
  double T2_z, p_T2, HJ_z, p_HJ;
};
// From s.n, s.L, s.A, s.C, s.Q, s.T2 and s.h with the lag weights ohm (K = ohm.size()):
// writes s.var_T2 and s.var_HJ. Every lagged sum runs over t = L + k .. n - 1.
Standardised statistics(Intermediates& s, const std::vector<double>& ohm);
double tail(double s);

}  // namespace nlgc_ref::general

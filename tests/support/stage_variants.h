// Every version of each stage behind one interface, so that one table of worked figures runs
// against all of them: the library (its internals, once per implementation this process runs), the
// lag-1 reference with its global state, and the general reference.
//
// Columns come in the order of the observation's coordinates: the cause lags, the effect lags,
// the lead, the conditioning coordinates (x y z q [u] for lag 1).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "kernels/shape.h"

namespace nlgc_test {

using nlgc::kernels::Layout;
using Column = std::vector<double>;
using Columns = std::vector<Column>;

// ---- transforms --------------------------------------------------------------------------
struct TransformVariant {
  std::string name;
  std::function<void(Column&)> standardise;
  std::function<void(Column&)> uniform;
  // Sorts in place and returns the rank of every value.
  std::function<std::vector<int>(Column&)> insertion_sort;
};
std::vector<TransformVariant> transform_variants();

// ---- sharpening --------------------------------------------------------------------------
struct SharpeningVariant {
  std::string name;
  std::function<bool(const Layout&)> accepts;
  // Every coordinate of every point moved along the mean shift of the joint kernel.
  std::function<Columns(const Layout&, const Columns&, double eps2, double C2)> sharpen;
};
std::vector<SharpeningVariant> sharpening_variants();

// ---- kernel sums -------------------------------------------------------------------------
struct Sums {
  std::vector<double> h;
  std::array<std::vector<double>, 4> A;
  double C[4] = {0, 0, 0, 0};
  double HJ = 0.0, T2 = 0.0;
};
struct KernelSumsVariant {
  std::string name;
  std::function<bool(const Layout&)> accepts;
  // The sharpening multiplier follows from the bandwidths: EPS^2 / (2 eps2^2).
  std::function<Sums(const Layout&, const Columns&, double EPS, double eps2)> run;
};
// The library's variants run on `threads` threads.
std::vector<KernelSumsVariant> kernel_sums_variants(int threads = 3);

// ---- standardised statistics -------------------------------------------------------------
struct StatisticsInput {
  int n = 0;
  int start = 1;                // the largest lag: first index of every lagged sum
  std::vector<double> weights;  // K lag weights
  Sums sums;
};
struct Statistics {
  double T2_z, p_T2, HJ_z, p_HJ;
};
struct StatisticsVariant {
  std::string name;
  std::function<bool(int start)> accepts;
  std::function<Statistics(const StatisticsInput&)> run;
  std::function<double(double)> tail;
};
std::vector<StatisticsVariant> statistics_variants();

}  // namespace nlgc_test

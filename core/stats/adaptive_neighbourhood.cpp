/*
 * Chooses the shape and size of a neighbourhood from regressions of the cause on the conditioning.
 * choose_neighbourhood fits the cause columns in turn with least_squares, keeps the largest R2 and
 * the largest absolute coefficient per coordinate, and turns them into weights and a neighbour
 * count. weighted_columns applies such weights to the columns. No state is kept between calls, and
 * a fit with too few rows ends the choice with the plain neighbourhood.
 */
#include "stats/adaptive_neighbourhood.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace nlgc::stats {

namespace {

// A column dropped from the regression when what is left of it after the columns before is at
// most this fraction of its centred norm: persistent effect lags are nearly collinear.
constexpr double kDropTolerance = 1e-12;

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// The values at the kept rows, less their mean.
std::vector<double> centred(const double* column, const std::vector<int>& rows) {
  double sum = 0.0;
  for (const int i : rows) sum += column[i];
  const double mean = sum / static_cast<double>(rows.size());
  std::vector<double> out(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) out[r] = column[rows[r]] - mean;
  return out;
}

struct Fit {
  bool enough_rows = false;
  double r_squared = 0.0;
  std::vector<double> coefficients;  // one per conditioning coordinate, 0 for a dropped one
};

Fit least_squares(std::span<const double* const> space, const double* cause, int n) {
  const std::size_t d = space.size();
  std::vector<int> rows;
  for (int i = 0; i < n; ++i) {
    bool finite = std::isfinite(cause[i]);
    for (std::size_t j = 0; j < d && finite; ++j) finite = std::isfinite(space[j][i]);
    if (finite) rows.push_back(i);
  }
  Fit fit;
  // The mean and d slopes are d + 1 parameters, so one row more is required: with d = 2, three
  // rows are refused and four are fitted. It also keeps centred from dividing by a count of 0.
  if (rows.size() < d + 2) return fit;
  fit.enough_rows = true;

  // Modified Gram-Schmidt: q[j] orthonormal, R upper triangular on the kept columns.
  std::vector<std::vector<double>> q(d);
  std::vector<std::vector<double>> R(d, std::vector<double>(d, 0.0));
  std::vector<char> kept(d, 0);
  for (std::size_t j = 0; j < d; ++j) {
    std::vector<double> v = centred(space[j], rows);
    const double norm0 = std::sqrt(dot(v, v));
    for (std::size_t l = 0; l < j; ++l) {
      if (!kept[l]) continue;
      // The projection is taken from v as the earlier columns left it, not from the original
      // column; this order limits the rounding error on nearly collinear lags.
      R[l][j] = dot(q[l], v);
      for (std::size_t r = 0; r < v.size(); ++r) v[r] -= R[l][j] * q[l][r];
    }
    const double norm = std::sqrt(dot(v, v));
    // Written as a negation so that a NaN norm drops the column too. A column whose centred values
    // are all 0 is dropped because 0 > 0 fails.
    if (!(norm > kDropTolerance * norm0)) continue;
    kept[j] = 1;
    R[j][j] = norm;
    for (double& value : v) value /= norm;
    q[j] = std::move(v);
  }

  std::vector<double> y = centred(cause, rows);
  const double tss = dot(y, y);
  std::vector<double> t(d, 0.0);
  for (std::size_t l = 0; l < d; ++l) {
    if (!kept[l]) continue;
    t[l] = dot(q[l], y);
    for (std::size_t r = 0; r < y.size(); ++r) y[r] -= t[l] * q[l][r];
  }
  const double rss = dot(y, y);

  fit.coefficients.assign(d, 0.0);
  for (std::size_t j = d; j-- > 0;) {
    if (!kept[j]) continue;
    double s = t[j];
    for (std::size_t l = j + 1; l < d; ++l)
      if (kept[l]) s -= R[j][l] * fit.coefficients[l];
    fit.coefficients[j] = s / R[j][j];
  }
  double r2 = tss == 0.0 ? 0.0 : 1.0 - rss / tss;
  if (!std::isfinite(r2)) r2 = 0.0;
  fit.r_squared = std::clamp(r2, 0.0, 1.0);
  return fit;
}

}  // namespace

NeighbourhoodChoice choose_neighbourhood(Neighbourhood scheme,
                                         std::span<const double* const> space,
                                         std::span<const double* const> cause, int n, int K) {
  const std::size_t d = space.size();
  NeighbourhoodChoice choice{std::vector<double>(d, 1.0), 0.0, K};
  if (scheme == Neighbourhood::nearest || d == 0) return choice;

  double r2 = 0.0;
  std::vector<double> b(d, 0.0);
  for (const double* c : cause) {
    const Fit fit = least_squares(space, c, n);
    // The defaults are still intact here even if earlier cause columns were fitted, because choice
    // is written only after the loop.
    if (!fit.enough_rows) return choice;
    r2 = std::max(r2, fit.r_squared);
    for (std::size_t j = 0; j < d; ++j) b[j] = std::max(b[j], std::fabs(fit.coefficients[j]));
  }
  double top = 0.0;
  for (const double v : b) top = std::max(top, v);
  // With R2 = 0.8 and b = {2, 1}, top is 2 and the weights are 0.2 + 0.8 = 1 and 0.2 + 0.4 = 0.6.
  if (top > 0.0 && std::isfinite(top))
    for (std::size_t j = 0; j < d; ++j) choice.weights[j] = (1.0 - r2) + r2 * b[j] / top;
  choice.r_squared = r2;
  // The minimum lets the rule lower K but not raise it: at R2 = 0.95, K = 5 becomes 2 and K = 1
  // stays 1.
  choice.neighbours = r2 < 0.5 ? K : (r2 < 0.9 ? std::min(K, 3) : std::min(K, 2));
  return choice;
}

std::vector<std::vector<double>> weighted_columns(std::span<const double* const> space,
                                                  std::span<const double> weights, int n) {
  std::vector<std::vector<double>> out(space.size(), std::vector<double>(static_cast<std::size_t>(n)));
  for (std::size_t j = 0; j < space.size(); ++j)
    for (int i = 0; i < n; ++i) out[j][static_cast<std::size_t>(i)] = weights[j] * space[j][i];
  return out;
}

}  // namespace nlgc::stats

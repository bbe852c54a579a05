/*
 * Chooses for each observation a donor from among its near neighbours. Regressions of the cause
 * columns on the space columns give column weights and a neighbour count, a brute-force max-norm
 * search turns columns into a neighbour table, and a seeded draw picks donors from such a table.
 * These steps do not call one another: the search applies no weights itself, and the draw needs
 * the same n and k that the table was built with.
 */
#include "reference/surrogates_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace nlgc_ref {

namespace {

double max_norm_distance(const std::vector<std::vector<double>>& columns, int i, int j) {
  double distance = 0;
  for (const std::vector<double>& column : columns) {
    double diff = std::fabs(column[i] - column[j]);
    // std::max would drop a NaN, since comparing with it is false, and the pair would look close.
    // Two equal infinities also land here, as their difference is NaN.
    if (std::isnan(diff)) diff = std::numeric_limits<double>::infinity();
    distance = std::max(distance, diff);
  }
  return distance;
}

// Least squares of y on [1, x_1, ..., x_d] over the rows where y and every x are finite, by
// modified Gram-Schmidt on the centred columns. ok is false when fewer than d + 2 rows remain.
struct Regression {
  bool ok;
  double r2;
  std::vector<double> beta;
};

Regression regress(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                   int n) {
  const int d = static_cast<int>(x.size());
  std::vector<int> rows;
  for (int i = 0; i < n; ++i) {
    bool finite = std::isfinite(y[i]);
    for (int j = 0; j < d; ++j)
      if (!std::isfinite(x[j][i])) finite = false;
    if (finite) rows.push_back(i);
  }
  const int m = static_cast<int>(rows.size());
  // The mean and d slopes use up d + 1 rows; with no row to spare, independent columns would fit
  // any y exactly.
  if (m < d + 2) return {false, 0.0, {}};

  auto centre = [&](const std::vector<double>& column) {
    double sum = 0;
    for (int r = 0; r < m; ++r) sum = sum + column[rows[r]];
    const double mean = sum / m;
    std::vector<double> v(m);
    for (int r = 0; r < m; ++r) v[r] = column[rows[r]] - mean;
    return v;
  };
  auto inner = [&](const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (int r = 0; r < m; ++r) {
      const double product = a[r] * b[r];
      sum = sum + product;
    }
    return sum;
  };

  std::vector<std::vector<double>> q(d);
  std::vector<std::vector<double>> R(d, std::vector<double>(d, 0.0));
  std::vector<bool> kept(d, false);
  for (int j = 0; j < d; ++j) {
    std::vector<double> v = centre(x[j]);
    const double centred_norm = std::sqrt(inner(v, v));
    for (int l = 0; l < j; ++l) {
      if (!kept[l]) continue;
      // Projects v as already reduced by the earlier columns, not the original column, which
      // limits the loss of orthogonality.
      R[l][j] = inner(q[l], v);
      for (int r = 0; r < m; ++r) {
        const double part = R[l][j] * q[l][r];
        v[r] = v[r] - part;
      }
    }
    const double norm = std::sqrt(inner(v, v));
    // The threshold is relative to the column's own size, so its scale does not matter. The second
    // of two identical columns is dropped and the first carries the whole slope.
    if (norm <= 1e-12 * centred_norm) continue;  // also when both are 0
    kept[j] = true;
    R[j][j] = norm;
    for (int r = 0; r < m; ++r) v[r] = v[r] / norm;
    q[j] = v;
  }

  std::vector<double> e = centre(y);
  const double tss = inner(e, e);
  std::vector<double> t(d, 0.0);
  for (int l = 0; l < d; ++l) {
    if (!kept[l]) continue;
    t[l] = inner(q[l], e);
    for (int r = 0; r < m; ++r) {
      const double part = t[l] * q[l][r];
      e[r] = e[r] - part;
    }
  }
  const double rss = inner(e, e);

  std::vector<double> beta(d, 0.0);
  // Back substitution in R beta = t, last column first because each slope needs the later ones.
  // Dropped columns keep slope 0.
  for (int j = d - 1; j >= 0; --j) {
    if (!kept[j]) continue;
    double s = t[j];
    for (int l = j + 1; l < d; ++l) {
      if (!kept[l]) continue;
      const double part = R[j][l] * beta[l];
      s = s - part;
    }
    beta[j] = s / R[j][j];
  }
  double r2 = 0.0;
  if (tss != 0.0) r2 = 1.0 - rss / tss;
  if (std::isnan(r2) || std::isinf(r2)) r2 = 0.0;
  if (r2 < 0.0) r2 = 0.0;
  if (r2 > 1.0) r2 = 1.0;
  return {true, r2, beta};
}

}  // namespace

// Takes the largest r2 and, per column, the largest absolute slope over the causes, then blends
// equal weights with slope-proportional ones. R2 = 0.6 with slopes 2 and 0.5 gives 0.4 + 0.6 = 1
// and 0.4 + 0.15 = 0.55. One failed fit discards the earlier ones and returns unit weights and K.
AdaptiveNeighbourhood adaptive_neighbourhood(const std::vector<std::vector<double>>& space,
                                             const std::vector<std::vector<double>>& cause,
                                             int n, int K) {
  const int d = static_cast<int>(space.size());
  AdaptiveNeighbourhood out{std::vector<double>(d, 1.0), 0.0, K};
  if (d == 0) return out;
  double R2 = 0.0;
  std::vector<double> b(d, 0.0);
  for (const std::vector<double>& c : cause) {
    const Regression fit = regress(space, c, n);
    if (!fit.ok) return out;
    if (fit.r2 > R2) R2 = fit.r2;
    for (int j = 0; j < d; ++j)
      if (std::fabs(fit.beta[j]) > b[j]) b[j] = std::fabs(fit.beta[j]);
  }
  double top = 0.0;
  for (int j = 0; j < d; ++j)
    if (b[j] > top) top = b[j];
  if (top > 0.0 && !std::isinf(top)) {
    for (int j = 0; j < d; ++j) {
      const double rest = 1.0 - R2;
      const double share = R2 * b[j];
      const double scaled = share / top;
      out.weights[j] = rest + scaled;
    }
  }
  out.r_squared = R2;
  // A better fit can only shrink the neighbourhood: K = 5 gives 5 at R2 = 0.3, 3 at 0.6 and 2 at
  // 0.95, while K = 1 stays 1.
  if (R2 < 0.5)
    out.k = K;
  else if (R2 < 0.9)
    out.k = K < 3 ? K : 3;
  else
    out.k = K < 2 ? K : 2;
  return out;
}

// The table is flat, with row i starting at i * k: i itself, then its k - 1 closest others. k must
// lie in 1 .. n, as there are only n - 1 others.
std::vector<int> nearest_neighbours(const std::vector<std::vector<double>>& columns, int n,
                                    int k) {
  std::vector<int> table;
  for (int i = 0; i < n; ++i) {
    std::vector<double> distance(n);
    for (int j = 0; j < n; ++j) distance[j] = max_norm_distance(columns, i, j);
    std::vector<int> others;
    for (int j = 0; j < n; ++j)
      if (j != i) others.push_back(j);
    // the others are in index order, so a stable sort by distance breaks ties by index
    std::stable_sort(others.begin(), others.end(),
                     [&](int a, int b) { return distance[a] < distance[b]; });
    table.push_back(i);
    for (int t = 0; t < k - 1; ++t) table.push_back(others[t]);
  }
  return table;
}

SurrogateStream::SurrogateStream(std::uint64_t seed, int b) {
  const std::uint64_t b64 = static_cast<std::uint64_t>(b);
  std::seed_seq seq{static_cast<std::uint32_t>(seed & 0xffffffffu),
                    static_cast<std::uint32_t>(seed >> 32),
                    static_cast<std::uint32_t>(b64 & 0xffffffffu),
                    static_cast<std::uint32_t>(b64 >> 32)};
  engine.seed(seq);
}

std::uint64_t SurrogateStream::output() { return engine(); }

// Rejection below the largest multiple of m that fits in 2^64, in 128-bit arithmetic.
std::uint64_t SurrogateStream::draw(std::uint64_t m) {
  // Without rejection, r % m would favour small remainders. For m = 3 only the top 64-bit value is
  // redrawn; for a power of two the limit is 2^64 itself, which needs the wider type. m must not
  // be 0.
  const unsigned __int128 two64 = static_cast<unsigned __int128>(1) << 64;
  const unsigned __int128 limit = two64 - two64 % m;
  while (true) {
    const std::uint64_t r = output();
    if (r < limit) return r % m;
  }
}

std::vector<int> surrogate_donors(const std::vector<int>& neighbours, int n, int k,
                                  std::uint64_t seed, int b) {
  SurrogateStream stream(seed, b);

  // Step 1: a random order by Fisher-Yates.
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  for (int i = n - 1; i >= 1; --i) {
    const int j = static_cast<int>(stream.draw(i + 1));
    std::swap(order[i], order[j]);
  }

  // Step 2: each visited observation takes a neighbour not used yet, or any neighbour.
  std::vector<bool> used(n, false);
  std::vector<int> donors(n, -1);
  for (int t = 0; t < n; ++t) {
    const int i = order[t];
    std::vector<int> row(neighbours.begin() + i * k, neighbours.begin() + (i + 1) * k);
    std::vector<int> not_used;
    for (int j : row)
      if (!used[j]) not_used.push_back(j);
    // A draw is spent even on a single candidate, so skipping it would shift all later donors.
    // Once a row is used up its donors repeat, so the result need not be a permutation.
    int donor;
    if (!not_used.empty())
      donor = not_used[stream.draw(not_used.size())];
    else
      donor = row[stream.draw(k)];
    used[donor] = true;
    donors[i] = donor;
  }
  return donors;
}

}  // namespace nlgc_ref

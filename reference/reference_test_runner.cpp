// The four runs of the programs on the literal reference, written out as the programs run
// them: every series kept twice (working arrays that the runs transform in place, and
// untouched copies), the lead built from the effect, the ranked run on what the standardised
// run left, and the working arrays restored from the copies between the directions.
#include "reference/reference_test_runner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "reference/nlgc_ref.h"

namespace nlgc_ref {
namespace {

// The long-run variances' noise floor, written out from the shared state as the library
// defines it: the densities are at most f = max |A| + |C|; an entry of h carries at most
// e_h = (n + 8) u 2 (f + f^2) of rounding error, an entry of A e_A = (n + 8) u f; through a
// product of two entries of size x they reach a variance as 2 x e + e^2 times the weights (and
// the gradient); a sum of m terms adds m u times the sum of their magnitudes.
struct Noise {
  double T2, HJ;
};

double largest(const std::vector<double>& v, int count) {
  double m = 0.0;
  for (int t = 0; t < count; ++t) m = std::max(m, std::fabs(v[t]));
  return m;
}

Noise noise_floor() {
  const double u = std::numeric_limits<double>::epsilon() / 2;
  double f = 0.0, largest_A = 0.0;
  for (int a = 0; a < 4; ++a) {
    f = std::max(f, largest(A[a], n) + std::fabs(C[a]));
    largest_A = std::max(largest_A, largest(A[a], n));
  }
  const double roundoff = (static_cast<double>(n) + 8.0) * u;
  const double eh = roundoff * (2.0 * (f + f * f));
  const double eA = roundoff * f;
  double weights = 0.0, terms = 0.0, T2_magnitude = 0.0;
  for (int k = 0; k < K; ++k) {
    weights = weights + std::fabs(ohm[k]);
    double magnitude = 0.0;
    for (int t = Mmax + k; t < n; ++t) {
      magnitude = magnitude + std::fabs(h[t - k] * h[t]);
      terms = terms + 1.0;
    }
    T2_magnitude = T2_magnitude + (9.0 * std::fabs(ohm[k])) * (magnitude / (n - k));
  }
  const double g[4] = {1.0 / C[1], -C[0] / (C[1] * C[1]), -1.0 / C[3], C[2] / (C[3] * C[3])};
  double gradient = 0.0, HJ_magnitude = 0.0;
  for (int a = 0; a < 4; ++a) {
    gradient = gradient + std::fabs(g[a]);
    for (int b = 0; b < 4; ++b) {
      double magnitude = 0.0;
      for (int k = 0; k < K; ++k)
        for (int t = Mmax + k; t < n; ++t)
          magnitude = magnitude + std::fabs(((A[b][t] * A[a][t - k] + A[a][t] * A[b][t - k]) *
                                             (4.0 * ohm[k])) /
                                            static_cast<double>(2 * (n - k)));
      HJ_magnitude = HJ_magnitude + std::fabs((magnitude * g[a]) * g[b]);
    }
  }
  Noise noise;
  noise.T2 = (9.0 * weights) * (2.0 * largest(h, n) * eh + eh * eh) + (terms + 4.0) * u * T2_magnitude;
  noise.HJ = ((gradient * gradient) * (4.0 * weights)) * (2.0 * largest_A * eA + eA * eA) +
             (terms + 20.0) * u * HJ_magnitude;
  return noise;
}

// The variances as the statistics formed them, from the standardised values: var = (sqrt(n)
// stat / z)^2 would round differently, so they are summed once more in the same order.
double t2_variance() {
  double var = 0.0;
  for (int k = 0; k < K; ++k) var = var + (9.0 * ohm[k]) * cov[k];
  return var;
}

double hj_variance() {
  double var = 0.0;
  const double g[4] = {1.0 / C[1], -C[0] / (C[1] * C[1]), -1.0 / C[3], C[2] / (C[3] * C[3])};
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) {
      double sum = 0.0;
      for (int k = 0; k < K; ++k)
        for (int t = Mmax + k; t < n; ++t)
          sum = sum + ((A[b][t] * A[a][t - k] + A[a][t] * A[b][t - k]) * (4.0 * ohm[k])) /
                          static_cast<double>(2 * (n - k));
      var = var + (sum * g[a]) * g[b];
    }
  return var;
}

void run_four_tests(const nlgc_app::FourTests& input, const std::function<void(int)>& before,
                    const std::function<void(int, const nlgc::Result&)>& after) {
  const int N = static_cast<int>(input.x.size());
  const int conditioning = static_cast<int>(input.conditioning.size());
  EPS = input.options.bandwidth;
  eps2 = input.options.sharpening_bandwidth;
  C2 = (EPS * EPS) / ((eps2 + eps2) * eps2);
  K = input.options.variance_lags;
  ohm.assign(static_cast<std::size_t>(K), 0.0);
  ohm[0] = 1.0;
  for (int j = 1; j < K; ++j) ohm[j] = 2.0 * (1.0 - static_cast<double>(j) / static_cast<double>(K));
  h.assign(static_cast<std::size_t>(N), 0.0);
  for (auto& a : A) a.assign(static_cast<std::size_t>(N), 0.0);
  cov.assign(static_cast<std::size_t>(K), 0.0);

  std::vector<std::vector<double>> copy{{input.x.begin(), input.x.end()},
                                        {input.y.begin(), input.y.end()}};
  for (const auto& s : input.conditioning) copy.emplace_back(s.begin(), s.end());
  std::vector<std::vector<double>> working = copy;
  std::vector<double> z(static_cast<std::size_t>(N), 0.0);
  const int count = N - 1;

  int run = 0;
  for (int direction = 0; direction < 2; ++direction) {
    if (direction == 1) working = copy;
    double* cause = working[direction == 0 ? 0 : 1].data();
    double* effect = working[direction == 0 ? 1 : 0].data();
    for (int t = 0; t + 1 < N; ++t) z[t] = effect[t + 1];
    for (int mode = 0; mode < 2; ++mode) {
      before(run);
      if (conditioning == 1)
        testcaus(z.data(), cause, effect, working[2].data(), count, EPS, mode);
      else
        testcaus(z.data(), cause, effect, working[2].data(), working[3].data(), count, EPS, mode);
      const Noise noise = noise_floor();
      nlgc::Result r;
      r.n = n;
      r.d = 3 + conditioning;
      r.bandwidth = EPS;
      r.sharpening_bandwidth = eps2;
      r.variance_lags = K;
      r.T2 = T2;
      r.T2_z = T2_TVAL;
      r.p_T2 = p_T2;
      r.HJ = Q;
      r.HJ_z = HJ_TVAL;
      r.p_HJ = p_HJ;
      r.diagnostics.T2_variance_unreliable = !(t2_variance() > noise.T2);
      r.diagnostics.HJ_variance_unreliable = !(hj_variance() > noise.HJ);
      after(run, r);
      ++run;
    }
  }
}

}  // namespace

nlgc_app::TestRunner reference_test_runner() { return {&run_four_tests}; }

}  // namespace nlgc_ref

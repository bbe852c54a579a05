// Leave-one-out kernel density sums of the four groups, the projection h, T2, Q, C and A,
// over any list of coordinate columns.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "reference/general_reference.h"

namespace nlgc_ref::general {
namespace {

double square(double d) { return d * d; }

// Squared distance from the unsharpened observation i to the sharpened observation j over
// the coordinates of one group, added from left to right; 0 for a group of none (the
// conditioning group of a test on samples without conditioning columns).
double distance(const Intermediates& s, const std::vector<int>& group, int i, int j) {
  if (group.empty()) return 0.0;
  double D = square(s.columns[group[0]][i] - s.sharpened[group[0]][j]);
  for (std::size_t m = 1; m < group.size(); m++) {
    D = D + square(s.columns[group[m]][i] - s.sharpened[group[m]][j]);
  }
  return D;
}

}  // namespace

void kernel_sums(Intermediates& s, const std::array<std::vector<int>, 4>& groups, double EPS) {
  const int n = s.n;
  // 64-bit products: exact for every n that fits in an int.
  const double n_n1 = static_cast<double>(static_cast<std::int64_t>(n) * (n - 1));
  const double six_n1 = static_cast<double>(std::int64_t{6} * (n - 1));

  s.h.assign(static_cast<std::size_t>(n), 0.0);
  s.Q = 0.0;
  s.T2 = 0.0;
  for (int g = 0; g < 4; g++) s.f[g].assign(static_cast<std::size_t>(n), 0.0);
  double S[4] = {0.0, 0.0, 0.0, 0.0};
  auto& f = s.f;

  // First pass: the four leave-one-out densities of every observation.
  for (int i = 0; i < n; i++) {
    for (int g = 0; g < 4; g++) f[g][i] = 0.0;
    for (int j = 0; j < n; j++) {
      if (j == i) continue;
      for (int g = 0; g < 4; g++) {
        double D = distance(s, groups[g], i, j);
        f[g][i] = f[g][i] + std::exp(-D / ((EPS + EPS) * EPS));
      }
    }
    for (int g = 0; g < 4; g++) f[g][i] = f[g][i] / static_cast<double>(n - 1);
    s.h[i] = s.h[i] + ((((f[3][i] * f[0][i]) - (f[2][i] * f[1][i])) * 2.0) / 6.0);
  }

  // Second pass: cross terms into h[j], with the kernel values recomputed in the other
  // exponent form; then the density sums and T2.
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      if (j == i) continue;
      double K[4];
      for (int g = 0; g < 4; g++) {
        double D = distance(s, groups[g], i, j);
        K[g] = std::exp(((-D / EPS) / EPS) / 2.0);
      }
      s.h[j] =
          s.h[j] +
          ((((((f[3][i] * K[0]) + (f[0][i] * K[3])) - (f[1][i] * K[2])) - (f[2][i] * K[1])) * 2.0) /
           six_n1);
    }
    for (int g = 0; g < 4; g++) S[g] = S[g] + (static_cast<double>(n) * f[g][i]);
    s.T2 = s.T2 + ((f[3][i] * f[0][i]) - (f[1][i] * f[2][i]));
  }

  // Scale T2, centre h, and form Q, C and A.
  s.T2 = s.T2 / static_cast<double>(n);
  for (int i = 0; i < n; i++) s.h[i] = s.h[i] - s.T2;
  s.Q = (S[0] / S[1]) - (S[2] / S[3]);
  for (int g = 0; g < 4; g++) s.C[g] = S[g] / n_n1;
  for (int g = 0; g < 4; g++) {
    s.A[g].assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; i++) s.A[g][i] = f[g][i] - s.C[g];
  }
}

}  // namespace nlgc_ref::general

// The reference kernel sums on inputs whose results are known in closed form, and the
// agreement of the two program variants when the second conditioning series is constant.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bit_equal.h"
#include "nlgc_ref.h"

namespace {

constexpr double kGuard = -777.25;  // stands behind the n entries of h and A

// The caller passes one more than the observation count, so the last slot of h and of each A
// column keeps kGuard unless redun writes past its n entries.
void size_shared_arrays(int N) {
  nlgc_ref::h.assign(static_cast<std::size_t>(N), kGuard);
  for (auto& a : nlgc_ref::A) a.assign(static_cast<std::size_t>(N), kGuard);
}

// Needs arrays of at least n + 1 entries, as run_redun leaves them: index n is the first slot past
// the results.
void expect_guards_kept(int n) {
  EXPECT_BITS(kGuard, nlgc_ref::h[n]);
  for (const auto& a : nlgc_ref::A) EXPECT_BITS(kGuard, a[n]);
}

// Runs redun on the given columns with one or two conditioning series.
void run_redun(const std::vector<std::vector<double>>& s, int n, double EPS) {
  size_shared_arrays(n + 1);
  // Three of the columns are not conditioning series, so 4 columns mean one conditioning series
  // and 5 mean two.
  if (s.size() == 4) {
    nlgc_ref::redun(s[0].data(), s[1].data(), s[2].data(), s[3].data(), n, EPS);
  } else {
    nlgc_ref::redun(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), n, EPS);
  }
}

TEST(ReferenceKernelSums, AllObservationsEqual) {
  // redun takes EPS as an argument but not eps2 or C2, which are globals that have to be set
  // before the run.
  nlgc_ref::eps2 = 0.9;
  nlgc_ref::C2 = 0.4;
  for (int columns : {4, 5}) {
    for (int n : {2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << columns << " series, n=" << n);
      std::vector<std::vector<double>> s(static_cast<std::size_t>(columns));
      // Each column repeats a single value, so every difference between observations is exactly 0
      // whatever the bandwidth.
      for (int c = 0; c < columns; c++) s[c].assign(static_cast<std::size_t>(n), 0.25 * c - 1);
      run_redun(s, n, 0.8);
      // For n = 2 this gives C = 2 and A = -1, for n = 3 C = 1.5 and A = -0.5.
      const double C = static_cast<double>(n) / static_cast<double>(n - 1);
      EXPECT_EQ(n, nlgc_ref::n);
      EXPECT_BITS(0.0, nlgc_ref::Q);
      EXPECT_BITS(0.0, nlgc_ref::T2);
      for (int g = 0; g < 4; g++) {
        EXPECT_BITS(C, nlgc_ref::C[g]);
        for (int i = 0; i < n; i++) EXPECT_BITS(1.0 - C, nlgc_ref::A[g][i]) << g << "," << i;
      }
      for (int i = 0; i < n; i++) EXPECT_BITS(0.0, nlgc_ref::h[i]) << i;
      expect_guards_kept(n);
    }
  }
}

TEST(ReferenceKernelSums, EveryKernelUnderflows) {
  nlgc_ref::eps2 = 1.0;
  nlgc_ref::C2 = 1.0;
  const int n = 6;
  for (int columns : {4, 5}) {
    SCOPED_TRACE(testing::Message() << columns << " series");
    std::vector<std::vector<double>> s(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; c++) {
      // Different observations lie at least 1e6 apart in each column, a squared distance of 1e12
      // or more, which at bandwidth 1 drives the kernel to exactly 0.
      for (int i = 0; i < n; i++) s[c].push_back(1e6 * i * (c + 1));
    }
    run_redun(s, n, 1.0);
    EXPECT_TRUE(std::isnan(nlgc_ref::Q));
    EXPECT_BITS(0.0, nlgc_ref::T2);
    for (int g = 0; g < 4; g++) {
      EXPECT_BITS(0.0, nlgc_ref::C[g]);
      for (int i = 0; i < n; i++) EXPECT_BITS(0.0, nlgc_ref::A[g][i]);
    }
    for (int i = 0; i < n; i++) EXPECT_BITS(0.0, nlgc_ref::h[i]);
    expect_guards_kept(n);
  }
}

TEST(ReferenceKernelSums, ConstantSecondConditioningSeriesMatchesOneSeries) {
  nlgc_ref::eps2 = 1.1;
  nlgc_ref::C2 = 0.37;
  const int n = 23;
  std::vector<std::vector<double>> s(4);
  for (int i = 0; i < n; i++) {
    s[0].push_back(std::sin(0.7 * i));
    s[1].push_back(std::cos(1.3 * i) * 0.8);
    s[2].push_back(std::sin(0.3 * i * i) * 1.2);
    s[3].push_back((i % 5) * 0.4 - 0.9);
  }
  run_redun(s, n, 0.75);
  const auto h = nlgc_ref::h;
  const auto A = nlgc_ref::A;
  const double Q = nlgc_ref::Q, T2 = nlgc_ref::T2;
  // The second run overwrites the global C, and const auto would keep only a pointer to it, so the
  // four values are copied out.
  const std::vector<double> C(nlgc_ref::C, nlgc_ref::C + 4);

  // 2.5 - 2.5 adds exactly 0 to each squared distance, so not even rounding may differ between the
  // two overloads.
  s.push_back(std::vector<double>(static_cast<std::size_t>(n), 2.5));
  run_redun(s, n, 0.75);
  EXPECT_BITS(Q, nlgc_ref::Q);
  EXPECT_BITS(T2, nlgc_ref::T2);
  for (int g = 0; g < 4; g++) {
    EXPECT_BITS(C[g], nlgc_ref::C[g]);
    for (int i = 0; i < n; i++) EXPECT_BITS(A[g][i], nlgc_ref::A[g][i]) << g << "," << i;
  }
  for (int i = 0; i < n; i++) EXPECT_BITS(h[i], nlgc_ref::h[i]) << i;
  // The data are not degenerate: the comparison above is between real numbers.
  EXPECT_NE(0.0, T2);
  EXPECT_TRUE(std::isfinite(Q));
}

}  // namespace

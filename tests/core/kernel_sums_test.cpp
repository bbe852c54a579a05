// redun on data whose densities are known by hand, and the relations that must hold bit for
// bit between runs: a constant u changes nothing, and a call leaves nothing for the next.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bits.h"
#include "nlgc.h"
#include "statistics.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSentinel = -12345.5;

// Series of one run in coordinate order x, y, z, q, u.
struct Series {
  std::vector<double> s[5];
  int n() const { return static_cast<int>(s[0].size()); }
};

// The run-wide parameters and shared arrays that the driver would set up for N values.
void install(int N, double EPS, double eps2, double C2, std::vector<double> ohm = {1.0}) {
  nlgc::EPS = EPS;
  nlgc::eps2 = eps2;
  nlgc::C2 = C2;
  nlgc::K = static_cast<int>(ohm.size());
  nlgc::ohm = std::move(ohm);
  nlgc::allocate_shared_arrays(N, nlgc::K);
}

void redun(int W, const Series& d, double EPS) {
  if (W == 1)
    nlgc::redun(d.s[0].data(), d.s[1].data(), d.s[2].data(), d.s[3].data(), d.n(), EPS);
  else
    nlgc::redun(d.s[0].data(), d.s[1].data(), d.s[2].data(), d.s[3].data(), d.s[4].data(),
                d.n(), EPS);
}

// Everything a run leaves in the shared state.
struct Snapshot {
  std::vector<double> h, A[4], cov;
  double C[4], Q, T2, T2_TVAL, p_T2, HJ_TVAL, p_HJ;
};

Snapshot snapshot(int n) {
  Snapshot r;
  r.h.assign(nlgc::h.begin(), nlgc::h.begin() + n);
  for (int g = 0; g < 4; ++g) {
    r.A[g].assign(nlgc::A[g].begin(), nlgc::A[g].begin() + n);
    r.C[g] = nlgc::C[g];
  }
  r.cov = nlgc::cov;
  r.Q = nlgc::Q;
  r.T2 = nlgc::T2;
  r.T2_TVAL = nlgc::T2_TVAL;
  r.p_T2 = nlgc::p_T2;
  r.HJ_TVAL = nlgc::HJ_TVAL;
  r.p_HJ = nlgc::p_HJ;
  return r;
}

void expect_same(const Snapshot& expected, const Snapshot& actual) {
  for (std::size_t i = 0; i < expected.h.size(); ++i) {
    EXPECT_BITS(expected.h[i], actual.h[i]) << "h[" << i << "]";
    for (int g = 0; g < 4; ++g) EXPECT_BITS(expected.A[g][i], actual.A[g][i]) << g << "," << i;
  }
  for (int g = 0; g < 4; ++g) EXPECT_BITS(expected.C[g], actual.C[g]) << "C[" << g << "]";
  for (std::size_t k = 0; k < expected.cov.size(); ++k) EXPECT_BITS(expected.cov[k], actual.cov[k]);
  EXPECT_BITS(expected.Q, actual.Q);
  EXPECT_BITS(expected.T2, actual.T2);
  EXPECT_BITS(expected.T2_TVAL, actual.T2_TVAL);
  EXPECT_BITS(expected.p_T2, actual.p_T2);
  EXPECT_BITS(expected.HJ_TVAL, actual.HJ_TVAL);
  EXPECT_BITS(expected.p_HJ, actual.p_HJ);
}

// Values in [-2, 2) from a seeded engine whose output the standard fixes.
Series random_series(int n, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  Series d;
  for (auto& column : d.s)
    for (int t = 0; t < n; ++t)
      column.push_back(static_cast<double>(engine() >> 11) * 0x1p-53 * 4.0 - 2.0);
  return d;
}

// Observations equal in every coordinate but one, which is either equal too or spread so
// far apart that every kernel over it underflows. A group then has all its kernel values 1
// (f = 1, S = n^2, C = n/(n-1), A = 1 - n/(n-1) = -1/(n-1)) or, if it holds the spread
// coordinate, all of them 0 (f = S = C = A = 0). h and T2 are 0 either way, and Q is 0, or
// 0/0 when XYW or YW underflows. The counts make -1/(n-1) exact.
TEST(Redun, KernelValuesAllOneOrAllZero) {
  // which coordinates (x, y, z, q, u) each group holds, in the order of A and C
  const bool holds[4][5] = {{true, true, true, true, true},   // XYZW
                            {true, true, false, true, true},  // XYW
                            {false, true, true, true, true},  // YZW
                            {false, true, false, true, true}};  // YW
  const double level[5] = {0.7, -1.3, 2.0, 0.1, 5.0};
  for (int W : {1, 2}) {
    for (int spread = -1; spread < 3 + W; ++spread) {  // -1: all observations equal
      for (int n : {2, 3, 5, 9, 17}) {
        SCOPED_TRACE("W=" + std::to_string(W) + " spread=" + std::to_string(spread) +
                     " n=" + std::to_string(n));
        Series d;
        for (int v = 0; v < 5; ++v)
          for (int t = 0; t < n; ++t) d.s[v].push_back(level[v] + (v == spread ? 1e3 * t : 0.0));
        install(n + 1, 0.8, 1.0, 0.6);
        nlgc::h[n] = kSentinel;
        for (auto& a : nlgc::A) a[n] = kSentinel;
        redun(W, d, 0.8);

        bool underflows[4];
        for (int g = 0; g < 4; ++g) underflows[g] = spread >= 0 && holds[g][spread];
        EXPECT_EQ(n, nlgc::n);
        for (int g = 0; g < 4; ++g) {
          const double C = underflows[g] ? 0.0 : static_cast<double>(n) / (n - 1);
          const double A = underflows[g] ? 0.0 : -1.0 / (n - 1);
          EXPECT_BITS(C, nlgc::C[g]) << "C[" << g << "]";
          for (int i = 0; i < n; ++i) EXPECT_BITS(A, nlgc::A[g][i]) << g << "," << i;
        }
        EXPECT_BITS(underflows[nlgc::XYW] || underflows[nlgc::YW] ? kNaN : 0.0, nlgc::Q);
        EXPECT_BITS(0.0, nlgc::T2);
        for (int i = 0; i < n; ++i) EXPECT_BITS(0.0, nlgc::h[i]) << "h[" << i << "]";
        EXPECT_BITS(kSentinel, nlgc::h[n]);
        for (const auto& a : nlgc::A) EXPECT_BITS(kSentinel, a[n]);
      }
    }
  }
}

// The projection is centred: its first contributions add up to n*T2/3, its cross terms to
// 2*n*T2/3 (the second pass's kernel values sum to (n-1) f, up to the last bits), and T2 is
// taken off every entry. So the entries of h sum to 0 up to rounding, while T2 does not.
TEST(Redun, ProjectionSumsToZero) {
  for (int W : {1, 2}) {
    SCOPED_TRACE("W=" + std::to_string(W));
    const Series d = random_series(30, 11);
    install(30, 1.1, 1.0, 0.5);
    redun(W, d, 1.1);
    double sum = 0.0;
    for (int i = 0; i < d.n(); ++i) sum += nlgc::h[i];
    // without the centring the sum would be n*T2
    const double uncentred = d.n() * std::fabs(nlgc::T2);
    EXPECT_GT(uncentred, 1e-6);
    EXPECT_LT(std::fabs(sum), 1e-9 * uncentred) << "sum " << sum << ", T2 " << nlgc::T2;
  }
}

// A constant u adds exactly 0 to every squared distance and sharpens to itself, so
// nlgc_4vars must give nlgc's results bit for bit.
TEST(Redun, ConstantUGivesTheResultsWithoutU) {
  const struct {
    int n;
    double u;
    double EPS, eps2, C2;
  } cases[] = {
      {2, 0.0, 0.9, 1.2, 0.3}, {7, 3.5, 0.7, 0.9, 0.6}, {40, -1e6, 0.85, 1.1, 0.4},
      {40, 0.25, 0.3, 0.5, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n=" + std::to_string(c.n) + " u=" + std::to_string(c.u));
    Series d = random_series(c.n, 1000 + c.n);
    d.s[4].assign(c.n, c.u);
    install(c.n, c.EPS, c.eps2, c.C2, {1.0, 1.0});

    const char* labels[4] = {"x", "y", "z", "q"};
    const double* s[5] = {d.s[0].data(), d.s[1].data(), d.s[2].data(), d.s[3].data(),
                          d.s[4].data()};
    for (int v = 0; v < 4; ++v)
      for (int j = 0; j < c.n; ++j) {
        EXPECT_BITS(nlgc::phihat(s[0], s[1], s[2], s[3], labels[v], j, c.n, c.eps2, c.C2),
                    nlgc::phihat(s[0], s[1], s[2], s[3], s[4], labels[v], j, c.n, c.eps2,
                                 c.C2))
            << labels[v] << j;
      }

    redun(1, d, c.EPS);
    nlgc::detail::standardise_results();
    const Snapshot without_u = snapshot(c.n);
    redun(2, d, c.EPS);
    nlgc::detail::standardise_results();
    expect_same(without_u, snapshot(c.n));
  }
}

// Every result is overwritten by every call: a run between two identical ones leaves no trace.
TEST(Redun, CallLeavesNothingForTheNext) {
  for (int W : {1, 2}) {
    SCOPED_TRACE("W=" + std::to_string(W));
    const Series first = random_series(12, 7);
    const Series other = random_series(20, 8);
    install(20, 0.9, 1.0, 0.5);
    redun(W, first, 0.9);
    nlgc::detail::standardise_results();
    const Snapshot before = snapshot(12);
    redun(W, other, 1.3);
    nlgc::detail::standardise_results();
    redun(W, first, 0.9);
    nlgc::detail::standardise_results();
    expect_same(before, snapshot(12));
  }
}

// Runs without a pair of observations divide by zero; they must stay within their n entries.
TEST(Redun, RunsTooShortForAPairStayInBounds) {
  for (int W : {1, 2}) {
    for (int n : {0, 1}) {
      SCOPED_TRACE("W=" + std::to_string(W) + " n=" + std::to_string(n));
      Series d = random_series(n, 3);
      install(3, 0.9, 1.0, 0.5);
      for (int i = n; i < 3; ++i) {
        nlgc::h[i] = kSentinel;
        for (auto& a : nlgc::A) a[i] = kSentinel;
      }
      redun(W, d, 0.9);
      nlgc::detail::standardise_results();
      EXPECT_EQ(n, nlgc::n);
      for (int i = n; i < 3; ++i) {
        EXPECT_BITS(kSentinel, nlgc::h[i]);
        for (const auto& a : nlgc::A) EXPECT_BITS(kSentinel, a[i]);
      }
    }
  }
}

}  // namespace

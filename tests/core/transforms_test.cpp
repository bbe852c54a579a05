// Standardisation, uniform scores and the insertion sort behind them, against worked figures.
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bits.h"
#include "nlgc.h"
#include "nlgc_ref.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kScale = 3.464101615;  // the scores' scale, sqrt(12) cut to ten digits
constexpr double kSentinel = -12345.5;  // stands behind the count and must survive

// Scores of a constant series of n values: ties go by position, so (t / n) * scale.
std::vector<double> ramp(int n) {
  std::vector<double> scores;
  for (int t = 0; t < n; ++t) scores.push_back((static_cast<double>(t) / n) * kScale);
  return scores;
}

struct TransformCase {
  const char* name;
  void (*transform)(double*, int);
  std::vector<double> in;
  std::vector<double> out;
};

TEST(Transforms, MatchTheWorkedFigures) {
  const TransformCase cases[] = {
      {"normalise 1..4", nlgc::normalise, {1, 2, 3, 4},
       {-1.3416407864998738, -0.4472135954999579, 0.4472135954999579, 1.3416407864998738}},
      // The one-pass variance of a large offset beside a small spread cancels to exactly 0
      // (the true variance is 0.0825), so every value goes to the infinity of its sign.
      {"normalise large offset", nlgc::normalise,
       {100000000.0, 100000000.1, 100000000.2, 100000000.3, 100000000.4, 100000000.5,
        100000000.6, 100000000.7, 100000000.8, 100000000.9},
       {-kInf, -kInf, -kInf, -kInf, -kInf, kInf, kInf, kInf, kInf, kInf}},
      {"normalise one value", nlgc::normalise, {5}, {kNaN}},
      {"normalise with a NaN", nlgc::normalise, {1, kNaN, 3}, {kNaN, kNaN, kNaN}},
      {"normalise empty", nlgc::normalise, {}, {}},
      {"uniform 3 1 3 2", nlgc::uniform, {3, 1, 3, 2},
       {1.7320508075, 0, 2.59807621125, 0.86602540375}},
      {"uniform tie", nlgc::uniform, {2, 2}, {0, 1.7320508075}},
      // ties are ranked by position, so a constant series becomes the ramp (t/n)*scale
      {"uniform constant", nlgc::uniform, {7, 7, 7, 7},
       {0, 0.86602540375, 1.7320508075, 2.59807621125}},
      // from n = 9 on, (rank * scale) / n differs from (rank / n) * scale for some ranks
      {"uniform constant, n = 10", nlgc::uniform, std::vector<double>(10, -3.0), ramp(10)},
      // the NaN keeps rank 2; (5, 3) share ranks 0..1 and (4, 1) ranks 3..4
      {"uniform with a NaN", nlgc::uniform, {5, 3, kNaN, 4, 1},
       {(1.0 / 5.0) * kScale, 0, (2.0 / 5.0) * kScale, (4.0 / 5.0) * kScale,
        (3.0 / 5.0) * kScale}},
      {"uniform one value", nlgc::uniform, {9}, {0}},
      {"uniform empty", nlgc::uniform, {}, {}},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> data = c.in;
    data.push_back(kSentinel);
    c.transform(data.data(), static_cast<int>(c.in.size()));
    ASSERT_EQ(c.out.size(), c.in.size());
    for (std::size_t t = 0; t < c.out.size(); ++t) EXPECT_BITS(c.out[t], data[t]) << "t=" << t;
    EXPECT_BITS(kSentinel, data.back());
  }
}

// With a count of 0 nothing is read: a null array must do.
TEST(Transforms, EmptyCountTouchesNoMemory) {
  nlgc::normalise(nullptr, 0);
  nlgc::uniform(nullptr, 0);
  nlgc::InsertionSort(nullptr, nullptr, 0);
}

struct SortCase {
  const char* name;
  std::vector<double> in;
  std::vector<double> sorted;
  std::vector<int> rank;
};

TEST(InsertionSort, IsStableAndLeavesNaNStretches) {
  const SortCase cases[] = {
      {"worked example", {3, 1, 3, 2}, {1, 2, 3, 3}, {2, 0, 3, 1}},
      {"equal pair", {2, 2}, {2, 2}, {0, 1}},
      // -0.0 and +0.0 compare equal, so neither moves past the other
      {"signed zeros", {0.0, -0.0, -1.0}, {-1.0, 0.0, -0.0}, {1, 2, 0}},
      {"NaN splits the sort", {5, 3, kNaN, 4, 1}, {3, 5, kNaN, 1, 4}, {1, 0, 2, 4, 3}},
      {"NaN first", {kNaN, 2, 1}, {kNaN, 1, 2}, {0, 2, 1}},
      {"one value", {4}, {4}, {0}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> values = c.in;
    std::vector<int> rank(c.in.size(), -1);
    nlgc::InsertionSort(values.data(), rank.data(), static_cast<int>(c.in.size()));
    for (std::size_t k = 0; k < c.sorted.size(); ++k)
      EXPECT_BITS(c.sorted[k], values[k]) << "k=" << k;
    EXPECT_EQ(c.rank, rank);
  }
}

// uniform ranks series without a NaN by a merge sort; its scores must be the literal
// reference's, from the insertion sort, ties (signed zeros among them) and infinities
// included. Values from a handful of levels make long runs of ties; the sizes reach past the
// merge sort's small-run cut-off.
TEST(Transforms, UniformScoresMatchTheReferenceInsertionSort) {
  const double levels[] = {-0.0, 0.0, 1.5, -2.25, kInf, -kInf, 1e300, -1e-300};
  std::mt19937_64 engine(20240611);
  for (int n : {2, 7, 16, 33, 200, 1001}) {
    for (int spread : {2, 8}) {
      SCOPED_TRACE("n=" + std::to_string(n) + " levels=" + std::to_string(spread));
      std::vector<double> series(static_cast<std::size_t>(n));
      for (double& v : series) v = levels[engine() % spread];
      std::vector<double> expected = series;
      nlgc_ref::uniform(expected.data(), n);
      nlgc::uniform(series.data(), n);
      for (int t = 0; t < n; ++t) EXPECT_BITS(expected[t], series[t]) << "t=" << t;
    }
  }
}

}  // namespace

// The reference transforms against the worked figures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bit_equal.h"
#include "nlgc_ref.h"

namespace {

constexpr double kGuard = 12345.5;  // stands behind the n values; must survive every call
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The transform works in place on the n values of in; out holds what those same n positions must
// become.
struct TransformCase {
  const char* name;
  void (*transform)(double*, int);
  std::vector<double> in;
  std::vector<double> out;
};

TEST(ReferenceTransforms, WorkedFiguresAndEdgeCases) {
  // normalise divides the distance from the mean by the population deviation: 1..4 has mean 2.5
  // and variance 1.25, so 1 becomes -1.5 / sqrt(1.25). A zero variance thus gives infinities, and
  // 0/0 = NaN for n=1. uniform turns the 0-based rank r into r/n * 3.464101615, ties ranking by
  // position: the second 3 in 3,1,3,2 has rank 3 and gives 2.598.
  const TransformCase cases[] = {
      {"normalise 1..4",
       nlgc_ref::normalise,
       {1, 2, 3, 4},
       {-1.3416407864998738, -0.4472135954999579, 0.4472135954999579, 1.3416407864998738}},
      // The one-pass variance of these ten values cancels to exactly 0.
      {"normalise large offset",
       nlgc_ref::normalise,
       {100000000.0, 100000000.1, 100000000.2, 100000000.3, 100000000.4, 100000000.5,
        100000000.6, 100000000.7, 100000000.8, 100000000.9},
       {-kInf, -kInf, -kInf, -kInf, -kInf, kInf, kInf, kInf, kInf, kInf}},
      {"normalise n=1", nlgc_ref::normalise, {5}, {kNaN}},
      {"normalise n=0", nlgc_ref::normalise, {}, {}},
      {"normalise NaN", nlgc_ref::normalise, {1, kNaN, 3}, {kNaN, kNaN, kNaN}},
      {"uniform 3,1,3,2",
       nlgc_ref::uniform,
       {3, 1, 3, 2},
       {1.7320508075, 0, 2.59807621125, 0.86602540375}},
      {"uniform tie", nlgc_ref::uniform, {2, 2}, {0, 1.7320508075}},
      {"uniform signed zeros tie", nlgc_ref::uniform, {0.0, -0.0}, {0, 1.7320508075}},
      {"uniform n=1", nlgc_ref::uniform, {5}, {0}},
      {"uniform n=0", nlgc_ref::uniform, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x = c.in;
    // The size passed below leaves the guard out, so a write one past the end would change it.
    x.push_back(kGuard);
    c.transform(x.data(), static_cast<int>(c.in.size()));
    for (std::size_t t = 0; t < c.out.size(); t++) EXPECT_BITS(c.out[t], x[t]) << "t=" << t;
    EXPECT_BITS(kGuard, x.back());
  }
}

// A NaN keeps its place; the stretches before and after it are sorted on their own.
TEST(ReferenceTransforms, InsertionSortKeepsNaNInPlaceAndTiesInOrder) {
  std::vector<double> values = {3, 1, kNaN, 2, 0, 2, kGuard};
  // -1 is no valid index, so an entry the sort left unwritten would fail the comparison.
  std::vector<int> rank(6, -1);
  nlgc_ref::InsertionSort(values.data(), rank.data(), 6);
  const std::vector<double> sorted = {1, 3, kNaN, 0, 2, 2, kGuard};
  for (std::size_t t = 0; t < sorted.size(); t++) EXPECT_BITS(sorted[t], values[t]);
  // rank[i] is the index the value now at i came from: the 0 at position 3 came from 4, and the
  // equal 2s stay in order, 3 before 5.
  EXPECT_EQ(rank, (std::vector<int>{1, 0, 2, 4, 3, 5}));
}

}  // namespace

// The neighbour lists against the literal reference, index for index, on generated samples
// with ties, repeated points, NaN, infinities and overflowing differences, on 1, 2, 3 and 8
// threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/neighbours.h"
#include "nlgc/error.hpp"
#include "samples.h"
#include "reference/surrogates_reference.h"

namespace {

using nlgc_test::Values;

// The reference's full rows (k = n) hold every smaller k's rows as their first k entries.
void expect_rows_match(const std::vector<std::vector<double>>& columns, int n,
                       const std::vector<int>& full, int k, int threads) {
  const std::vector<int> rows =
      nlgc::stats::nearest_neighbours(nlgc_test::pointers(columns), n, k, threads);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(n) * k);
  for (int i = 0; i < n; ++i)
    for (int t = 0; t < k; ++t)
      ASSERT_EQ(rows[i * k + t], full[i * n + t])
          << "row " << i << " entry " << t << ", k " << k << ", threads " << threads;
}

TEST(NearestNeighbours, MatchTheReferenceForEveryKOnSmallSamples) {
  std::uint64_t seed = 1;
  for (Values kind : nlgc_test::kAllValues)
    for (int d = 0; d <= 4; ++d)
      for (int n : {1, 2, 3, 4, 7, 16, 17, 33, 60}) {
        SCOPED_TRACE(name(kind) + ", d " + std::to_string(d) + ", n " + std::to_string(n));
        const auto columns = nlgc_test::sample(kind, n, d, seed++);
        const std::vector<int> full = nlgc_ref::nearest_neighbours(columns, n, n);
        for (int k = 1; k <= n; ++k)
          for (int threads : {1, 2, 3, 8}) expect_rows_match(columns, n, full, k, threads);
      }
}

// Deeper trees and rows shared out in many chunks among the threads.
TEST(NearestNeighbours, MatchTheReferenceOnLargerSamples) {
  struct Shape {
    int n, d;
  };
  std::uint64_t seed = 1000;
  for (Values kind : nlgc_test::kAllValues)
    for (Shape shape : {Shape{200, 1}, Shape{200, 3}, Shape{1111, 2}, Shape{1111, 4},
                        Shape{1500, 10}}) {
      const int n = shape.n;
      SCOPED_TRACE(name(kind) + ", d " + std::to_string(shape.d) + ", n " + std::to_string(n));
      const auto columns = nlgc_test::sample(kind, n, shape.d, seed++);
      const std::vector<int> full = nlgc_ref::nearest_neighbours(columns, n, n);
      for (int k : {2, 5, 17})
        for (int threads : {1, 2, 3, 8}) expect_rows_match(columns, n, full, k, threads);
      if (n <= 200) expect_rows_match(columns, n, full, n, 3);
    }
}

// Worked by hand: 0 and 3 tie at 1 from 1 (lower index first); 2 (NaN) is at +infinity from
// everything and so comes last in every row, and its own row is itself, then indices in order.
TEST(NearestNeighbours, WorkedExample) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {0.0, 1.0, nan, 2.0, 1.5};
  const double* columns[] = {x.data()};
  const std::vector<int> expected = {0, 1, 4, 3, 2,   // 1, 1.5, 2, inf
                                     1, 4, 0, 3, 2,   // 0.5, then 1 for 0 and 3, inf
                                     2, 0, 1, 3, 4,   // all at inf
                                     3, 4, 1, 0, 2,   // 0.5, 1, 2, inf
                                     4, 1, 3, 0, 2};  // 0.5 for 1 and 3, 1.5, inf
  EXPECT_EQ(nlgc::stats::nearest_neighbours(columns, 5, 5, 1), expected);
}

TEST(NearestNeighbours, RefuseBadParameters) {
  const std::vector<double> x = {0, 1, 2};
  const double* columns[] = {x.data()};
  struct Case {
    int k, threads;
    nlgc::ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {0, 1, nlgc::ErrorCode::bad_permutation, "neighbours k = 0 is below 1"},
      {-3, 1, nlgc::ErrorCode::bad_permutation, "neighbours k = -3 is below 1"},
      {4, 1, nlgc::ErrorCode::bad_permutation, "neighbours k = 4 exceeds the 3 observations"},
      {2, 0, nlgc::ErrorCode::bad_threads, "threads = 0 is below 1"},
  };
  for (const Case& c : cases) {
    try {
      nlgc::stats::nearest_neighbours(columns, 3, c.k, c.threads);
      ADD_FAILURE() << "no error for k " << c.k << ", threads " << c.threads;
    } catch (const nlgc::Error& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace

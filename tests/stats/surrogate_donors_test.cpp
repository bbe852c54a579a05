// The donors of the surrogates against the literal reference and against figures derived
// from the standard's definitions of the engine (random_stream_figures.py).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "nlgc/error.hpp"
#include "samples.h"
#include "stats/surrogate_donors.h"
#include "reference/surrogates_reference.h"

namespace {

using nlgc::stats::surrogate_donors;
using nlgc_test::Values;

const std::uint64_t kSeeds[] = {0, 1, 20240611, 0xffffffffull + 2, 0xffffffffffffffffull};
const int kSurrogates[] = {0, 1, 7, INT_MAX};

// Neighbour tables from the reference on generated samples: grids give rows that overlap
// heavily, so the fallback to a used neighbour comes up often.
TEST(SurrogateDonors, MatchTheReference) {
  std::uint64_t sample_seed = 500;
  for (Values kind : {Values::grid, Values::fine, Values::special})
    for (int d : {1, 2, 4})
      for (int n : {1, 2, 3, 5, 9, 24, 60}) {
        const auto columns = nlgc_test::sample(kind, n, d, sample_seed++);
        for (int k = 1; k <= n; ++k) {
          const std::vector<int> table = nlgc_ref::nearest_neighbours(columns, n, k);
          for (std::uint64_t seed : kSeeds)
            for (int b : kSurrogates)
              ASSERT_EQ(surrogate_donors(table, n, k, seed, b),
                        nlgc_ref::surrogate_donors(table, n, k, seed, b))
                  << name(kind) << ", d " << d << ", n " << n << ", k " << k << ", seed "
                  << seed << ", b " << b;
        }
      }
}

// A ring of 8 observations whose neighbours are the next two around it.
TEST(SurrogateDonors, PinnedFiguresOnARing) {
  const int n = 8, k = 3;
  std::vector<int> ring;
  for (int i = 0; i < n; ++i)
    for (int step = 0; step < k; ++step) ring.push_back((i + step) % n);
  struct Case {
    std::uint64_t seed;
    int b;
    std::vector<int> donors;
  };
  const Case cases[] = {
      {2024, 0, {2, 1, 3, 4, 5, 7, 6, 0}},
      {2024, 1, {0, 1, 2, 3, 6, 5, 0, 7}},  // 6 finds its row used up and takes 0 again
      {99, 0, {2, 3, 4, 5, 6, 7, 0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(surrogate_donors(ring, n, k, c.seed, c.b), c.donors) << "seed " << c.seed << " b "
                                                                   << c.b;
    EXPECT_EQ(nlgc_ref::surrogate_donors(ring, n, k, c.seed, c.b), c.donors);
  }
}

// Over 200 observations with 5 neighbours each, different seeds and different surrogates of
// one seed all give different donors.
TEST(SurrogateDonors, DifferentSeedsAndSurrogatesDiffer) {
  const int n = 200, k = 5;
  const auto columns = nlgc_test::sample(Values::fine, n, 2, 77);
  const std::vector<int> table = nlgc_ref::nearest_neighbours(columns, n, k);
  std::set<std::vector<int>> seen;
  for (std::uint64_t seed : kSeeds)
    for (int b : kSurrogates) seen.insert(surrogate_donors(table, n, k, seed, b));
  EXPECT_EQ(seen.size(), std::size(kSeeds) * std::size(kSurrogates));
}

TEST(SurrogateDonors, RefuseBadParameters) {
  const std::vector<int> table = {0, 1, 1, 0};  // n 2, k 2
  struct Case {
    int n, k, b;
    std::size_t entries;
    const char* message;
  };
  const Case cases[] = {
      {2, 0, 0, 0, "neighbours k = 0 is below 1"},
      {2, 3, 0, 4, "neighbours k = 3 exceeds the 2 observations"},
      {2, 2, 0, 3, "neighbour table of 3 entries, expected n*k = 4"},
      {2, 2, -1, 4, "surrogate index b = -1 is negative"},
  };
  for (const Case& c : cases) {
    try {
      surrogate_donors(std::span<const int>(table.data(), c.entries), c.n, c.k, 1, c.b);
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const nlgc::Error& e) {
      EXPECT_EQ(e.code(), nlgc::ErrorCode::bad_permutation);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace

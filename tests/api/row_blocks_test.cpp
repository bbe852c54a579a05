// A test run in blocks of rows (nlgc/row_blocks.hpp) against run_test, bit for bit: any cut
// into blocks, the blocks in any order and each on another implementation of the pair loops,
// as workers on other machines would run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "nlgc/nlgc.hpp"
#include "nlgc/row_blocks.hpp"
#include "nlgc/testing.hpp"

namespace nlgc_test {
namespace {

using Column = std::vector<double>;

// Compares representations, not values: 0.0 and -0.0 count as different, while two NaNs with the
// same sign and payload count as equal, which == would deny.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same(const nlgc::Result& a, const nlgc::Result& b) {
  EXPECT_EQ(a.n, b.n);
  EXPECT_EQ(a.dropped, b.dropped);
  for (const auto& [x, y, name] :
       {std::tuple{a.T2, b.T2, "T2"}, {a.T2_z, b.T2_z, "T2_z"}, {a.p_T2, b.p_T2, "p_T2"},
        {a.HJ, b.HJ, "HJ"}, {a.HJ_z, b.HJ_z, "HJ_z"}, {a.p_HJ, b.p_HJ, "p_HJ"},
        {a.bandwidth, b.bandwidth, "bandwidth"},
        {a.sharpening_bandwidth, b.sharpening_bandwidth, "sharpening_bandwidth"}})
    EXPECT_TRUE(same_bits(x, y)) << name << ": " << x << " against " << y;
  EXPECT_EQ(a.diagnostics.T2_variance_unreliable, b.diagnostics.T2_variance_unreliable);
  EXPECT_EQ(a.diagnostics.series.size(), b.diagnostics.series.size());
  // A fatal assertion leaves only this helper, not the test that called it. It has to come before
  // the next block, which reads b.permutation whenever a has one.
  ASSERT_EQ(a.permutation.has_value(), b.permutation.has_value());
  if (a.permutation) {
    EXPECT_TRUE(same_bits(a.permutation->p_T2, b.permutation->p_T2));
    EXPECT_TRUE(same_bits(a.permutation->HJ_sd, b.permutation->HJ_sd));
    ASSERT_EQ(a.permutation->T2_z.size(), b.permutation->T2_z.size());
    for (std::size_t k = 0; k < a.permutation->T2_z.size(); ++k)
      EXPECT_TRUE(same_bits(a.permutation->T2_z[k], b.permutation->T2_z[k])) << k;
  }
}

// The stages of `test` in blocks of `rows` rows, run in a shuffled order, block k on the k-th
// implementation that runs here (in turn), and the result from the joined stages.
nlgc::Result in_blocks(const nlgc::BlockTest& test, int rows, unsigned seed,
                       const nlgc::SurrogateStatistics* surrogates = nullptr) {
  // With no stage to run there are no densities and no cross sums, so finish gets an empty list
  // and a null pointer in their place.
  if (!test.needs_blocks()) return test.finish({}, nullptr, surrogates);
  const nlgc::BlockLayout& layout = test.layout();
  const int n = layout.n;
  const auto padded = static_cast<std::size_t>(nlgc::padded_rows(n));
  std::vector<std::string> implementations;
  for (const std::string& name : nlgc::testing::implementation_names())
    if (nlgc::testing::runs_here(name)) implementations.push_back(name);
  std::vector<const double*> columns;
  for (const Column& c : test.columns()) columns.push_back(c.data());
  std::vector<Column> sharpened, densities, h;
  std::vector<const double*> sharp_p, f_p;
  std::mt19937 shuffle(seed);
  // The stages feed one another, so their order matters although the order of blocks within a
  // stage does not: sharpened columns go into the later stages, and densities into the cross
  // stage. If the layout has no sharpening stage, sharp_p stays empty.
  for (const nlgc::BlockStage stage : nlgc::block_stages(layout)) {
    const int values = nlgc::values_per_row(layout, stage);
    // Joined columns have the padded length and start at zero. Blocks fill only rows below n, so
    // the padding after them remains zero for whatever reads whole columns later.
    std::vector<Column> joined(static_cast<std::size_t>(values), Column(padded, 0.0));
    std::vector<int> begins;
    // Cuts start at multiples of `rows` and the last block takes what is left: 300 rows in blocks
    // of 64 begin at 0, 64, 128, 192 and 256, the last holding 44.
    for (int begin = 0; begin < n; begin += rows) begins.push_back(begin);
    std::shuffle(begins.begin(), begins.end(), shuffle);
    int k = 0;
    for (const int begin : begins) {
      nlgc::testing::force_implementation(implementations[k++ % implementations.size()]);
      const int end = std::min(begin + rows, n);
      Column out(static_cast<std::size_t>(values) * (end - begin));
      nlgc::block_rows(layout, stage, columns, sharp_p,
                       stage == nlgc::BlockStage::cross ? f_p : std::vector<const double*>{},
                       begin, end, out.data());
      // A block's output holds all its rows of the first value, then all of the second, and so on.
      // For rows 64 to 128, value 1 lies in out[64] to out[127] and goes to joined[1] from row 64.
      for (int v = 0; v < values; ++v)
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(v) * (end - begin),
                  out.begin() + static_cast<std::ptrdiff_t>(v + 1) * (end - begin),
                  joined[v].begin() + begin);
    }
    // Ends the forcing, so that finish and the run_test calls of the tests do not inherit the
    // implementation of the last block.
    nlgc::testing::reset_implementation();
    if (stage == nlgc::BlockStage::sharpening) {
      sharpened = std::move(joined);
      // These pointers look into `sharpened`, which is filled once and lives until the function
      // returns, so they stay valid for the later stages and for finish.
      for (const Column& c : sharpened) sharp_p.push_back(c.data());
    } else if (stage == nlgc::BlockStage::densities) {
      densities = std::move(joined);
      std::vector<double*> sums;
      for (Column& c : densities) sums.push_back(c.data());
      // The conversion works in place on whole columns, so it has to wait until every block is
      // joined; f_p is then taken from the converted columns.
      nlgc::densities_from_sums(n, sums);
      for (const Column& c : densities) f_p.push_back(c.data());
    } else {
      h = std::move(joined);
    }
  }
  return test.finish(f_p, h[0].data(), surrogates);
}

struct Case {
  const char* name;
  int N;
  int conditioning;
  bool sharpening;
  int lag;
  nlgc::Transform transform;
  bool gap;  // a NaN in the effect, observations dropped
};

std::vector<Column> series(int N, int count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  std::vector<Column> out(static_cast<std::size_t>(count), Column(static_cast<std::size_t>(N)));
  for (Column& s : out)
    for (double& v : s) v = normal(random);
  // Makes the effect follow the cause one step later, which gives the test something to find.
  // Series 0 is the cause and 1 the effect, so count must be at least 2.
  for (int t = 1; t < N; ++t) out[1][t] += 0.4 * std::tanh(out[0][t - 1]);
  return out;
}

TEST(RowBlocks, EveryCutAndImplementationGivesTheBitsOfRunTest) {
  const Case cases[] = {
      {"default", 301, 1, true, 1, nlgc::Transform::standardise, false},
      {"bivariate, no sharpening", 257, 0, false, 1, nlgc::Transform::standardise, false},
      {"two conditioning, lag 2, ranks", 199, 2, true, 2, nlgc::Transform::ranks, false},
      {"a gap dropped", 240, 1, true, 1, nlgc::Transform::none, true},
      {"differences", 222, 1, true, 1, nlgc::Transform::differences, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Column> s = series(c.N, 2 + c.conditioning, static_cast<unsigned>(c.N));
    nlgc::Options options;
    options.sharpening = c.sharpening;
    options.transform = c.transform;
    options.lags.cause = options.lags.effect = c.lag;
    if (c.gap) {
      s[1][c.N / 2] = NAN;
      options.missing = nlgc::Missing::drop;
    }
    std::vector<nlgc::Series> conditioning(s.begin() + 2, s.end());
    const nlgc::Result expected = nlgc::run_test(s[0], s[1], conditioning, options);
    const nlgc::BlockTest test(s[0], s[1], conditioning, options);
    ASSERT_TRUE(test.needs_blocks());
    // The sizes are multiples of 8, as the blocks must start on aligned rows. The last one is
    // larger than any series here and gives a single block, which makes the shuffle and the
    // cutting drop out.
    for (const int rows : {8, 24, 64, 1 << 20}) {
      SCOPED_TRACE(rows);
      expect_same(in_blocks(test, rows, static_cast<unsigned>(rows)), expected);
    }
  }
}

TEST(RowBlocks, SurrogatesAndARunOfNaNFinishAsRunTest) {
  std::vector<Column> s = series(150, 3, 5);
  nlgc::Options options;
  options.permutation.surrogates = 6;
  options.permutation.seed = 9;
  options.keep_surrogates = true;
  const std::vector<nlgc::Series> conditioning{s[2]};
  // Covers all six surrogates in one range, with the same options as the test, so that finish can
  // take them ready-made instead of from the blocks.
  const nlgc::SurrogateStatistics all =
      nlgc::surrogate_statistics(s[0], s[1], conditioning, options, 0, 6);
  const nlgc::BlockTest test(s[0], s[1], conditioning, options);
  EXPECT_EQ(test.surrogates(), 6);
  expect_same(in_blocks(test, 40, 1, &all), nlgc::run_test(s[0], s[1], conditioning, options));
  EXPECT_THROW(in_blocks(test, 40, 1), std::invalid_argument);  // the surrogates are missing

  s[2][17] = -NAN;  // every kernel sum is this NaN: no stage runs
  // The conditioning span looks into s and now sees the NaN. The statistics in `all` were computed
  // before the change, so they have to be computed anew.
  const nlgc::SurrogateStatistics of_nan =
      nlgc::surrogate_statistics(s[0], s[1], conditioning, options, 0, 6);
  const nlgc::BlockTest nan_test(s[0], s[1], conditioning, options);
  EXPECT_FALSE(nan_test.needs_blocks());
  expect_same(nan_test.finish({}, nullptr, &of_nan),
              nlgc::run_test(s[0], s[1], conditioning, options));
}

TEST(RowBlocks, TheRunsOfBothDirectionsAreThoseOfRunBothDirections) {
  const std::vector<Column> s = series(180, 3, 8);
  const std::vector<nlgc::Series> conditioning{s[2]};
  const auto expected = nlgc::run_both_directions(s[0], s[1], conditioning);
  // The runs are numbered 0 to 3 and each is compared with the entry of the same index; 4 is the
  // first number refused.
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    const nlgc::BlockTest test =
        nlgc::BlockTest::both_directions_run(s[0], s[1], conditioning, {}, run);
    expect_same(in_blocks(test, 56, static_cast<unsigned>(run)), expected[run]);
  }
  EXPECT_THROW(nlgc::BlockTest::both_directions_run(s[0], s[1], conditioning, {}, 4),
               std::invalid_argument);
}

TEST(RowBlocks, RefusesBlocksAndColumnsThatDoNotFit) {
  const std::vector<Column> s = series(100, 3, 2);
  const std::vector<nlgc::Series> conditioning{s[2]};
  const nlgc::BlockTest test(s[0], s[1], conditioning);
  const nlgc::BlockLayout& layout = test.layout();
  std::vector<const double*> columns;
  for (const Column& c : test.columns()) columns.push_back(c.data());
  Column out(static_cast<std::size_t>(4 * layout.n));
  const std::vector<const double*> none;
  struct Refused {
    const char* why;
    nlgc::BlockStage stage;
    int begin, end;
    std::size_t columns;
  };
  // Each entry aims at one condition: row 4 is no valid start, 101 lies beyond the rows, 8 to 8
  // holds nothing, and 3 columns are one fewer than the 4 of this test. The densities entry has
  // all its columns but gets `none` for the sharpened ones.
  for (const Refused& r : {Refused{"not aligned", nlgc::BlockStage::sharpening, 4, 16, 4},
                           Refused{"past n", nlgc::BlockStage::sharpening, 96, 100 + 1, 4},
                           Refused{"empty", nlgc::BlockStage::sharpening, 8, 8, 4},
                           Refused{"a column short", nlgc::BlockStage::sharpening, 0, 8, 3},
                           Refused{"no sharpened columns", nlgc::BlockStage::densities, 0, 8, 4}}) {
    SCOPED_TRACE(r.why);
    const std::vector<const double*> given(columns.begin(),
                                           columns.begin() + static_cast<long>(r.columns));
    EXPECT_THROW(nlgc::block_rows(layout, r.stage, given, none, none, r.begin, r.end,
                                  out.data()),
                 std::invalid_argument);
  }
  // This test needs blocks, so finishing it without densities and cross sums must be refused,
  // unlike the NaN run above.
  EXPECT_THROW(test.finish({}, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace nlgc_test

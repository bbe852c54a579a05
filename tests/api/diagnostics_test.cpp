// The flags of the input series and the pairs of identical series, over the values the run
// uses: every window of every series, and no value outside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "nlgc/nlgc.hpp"

namespace {

using Values = std::vector<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Inputs {
  Values x, y, q;
  nlgc::Options options;
};

Inputs ordinary() {
  Inputs in;
  for (int t = 0; t < 20; ++t) {
    in.x.push_back(std::sin(1.0 + t));
    in.y.push_back(std::cos(2.0 * t));
    in.q.push_back(std::sin(0.3 * t * t));
  }
  return in;
}

struct Row {
  const char* name;
  std::function<void(Inputs&)> change;
  std::vector<nlgc::SeriesFlags> flags;  // cause, effect, conditioning
  std::vector<std::pair<int, int>> identical;
};

const nlgc::SeriesFlags kNone{};
const nlgc::SeriesFlags kNotFinite{true, false, false};
const nlgc::SeriesFlags kNoVariance{false, true, false};
const nlgc::SeriesFlags kTooLarge{false, false, true};

TEST(Diagnostics, FlagWhatTheRunUses) {
  const Row rows[] = {
      {"ordinary", [](Inputs&) {}, {kNone, kNone, kNone}, {}},
      {"constant cause", [](Inputs& in) { in.x.assign(20, 3.0); }, {kNoVariance, kNone, kNone}, {}},
      // the cause's last value belongs to no observation (it has no lead)
      {"NaN at the cause's end", [](Inputs& in) { in.x.back() = kNaN; }, {kNone, kNone, kNone}, {}},
      // the effect's last value is the last observation's lead
      {"NaN at the effect's end", [](Inputs& in) { in.y.back() = kNaN; },
       {kNone, kNotFinite, kNone}, {}},
      {"NaN at the start of q", [](Inputs& in) { in.q.front() = kNaN; },
       {kNone, kNone, kNotFinite}, {}},
      // with two effect lags the observations start at t = 1, and q's lag-1 window too
      {"NaN at the start of q, effect lag 2",
       [](Inputs& in) {
         in.q.front() = kNaN;
         in.options.lags.effect = 2;
       },
       {kNone, kNone, kNone}, {}},
      {"q lag 2 reaches its start",
       [](Inputs& in) {
         in.q.front() = kNaN;
         in.options.lags.conditioning = {2};
       },
       {kNone, kNone, kNotFinite}, {}},
      // dropped, the incomplete observations are not the run's: the cause is constant on
      // the others
      {"NaN at the effect's end, dropped",
       [](Inputs& in) {
         in.y.back() = kNaN;
         in.options.missing = nlgc::Missing::drop;
       },
       {kNone, kNone, kNone}, {}},
      {"constant but for an infinity, dropped",
       [](Inputs& in) {
         in.x.assign(20, 3.0);
         in.x[6] = -std::numeric_limits<double>::infinity();
         in.options.missing = nlgc::Missing::drop;
       },
       {kNoVariance, kNone, kNone}, {}},
      {"huge values", [](Inputs& in) { for (double& v : in.y) v *= 1e200; },
       {kNone, kTooLarge, kNone}, {}},
      {"large offset", [](Inputs& in) { for (double& v : in.q) v = 1e8 + 0.1 * (v > 0); },
       {kNone, kNone, kNoVariance}, {}},
      {"effect is q", [](Inputs& in) { in.q = in.y; }, {kNone, kNone, kNone}, {{1, 2}}},
      {"all three the same", [](Inputs& in) { in.y = in.q = in.x; }, {kNone, kNone, kNone},
       {{0, 1}, {0, 2}, {1, 2}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Inputs in = ordinary();
    row.change(in);
    const std::vector<nlgc::Series> conditioning = {in.q};
    const nlgc::Diagnostics checked = nlgc::check_inputs(in.x, in.y, conditioning, in.options);
    const nlgc::Diagnostics ran = nlgc::run_test(in.x, in.y, conditioning, in.options).diagnostics;
    for (const nlgc::Diagnostics* d : {&checked, &ran}) {
      ASSERT_EQ(row.flags.size(), d->series.size());
      for (std::size_t s = 0; s < row.flags.size(); ++s) {
        EXPECT_EQ(row.flags[s].not_finite, d->series[s].not_finite) << "series " << s;
        EXPECT_EQ(row.flags[s].no_variance, d->series[s].no_variance) << "series " << s;
        EXPECT_EQ(row.flags[s].too_large, d->series[s].too_large) << "series " << s;
      }
      EXPECT_EQ(row.identical, d->identical);
    }
    const bool flagged = !row.identical.empty() || row.flags[0].any() || row.flags[1].any() ||
                         row.flags[2].any();
    EXPECT_EQ(flagged, checked.any());
  }
}

// The lag-1 autocorrelation of a series, by the literal formula.
double literal_rho(const Values& s) {
  double sum = 0.0;
  for (const double v : s) sum = sum + v;
  const double mean = sum / static_cast<double>(s.size());
  double numerator = 0.0, denominator = 0.0;
  for (std::size_t t = 1; t < s.size(); ++t)
    numerator = numerator + (s[t] - mean) * (s[t - 1] - mean);
  for (const double v : s) denominator = denominator + (v - mean) * (v - mean);
  return numerator / denominator;
}

// Each series' autocorrelation is that of its present values in the observations the run
// keeps (before the transform); the flag reaches every entry point.
TEST(Diagnostics, PersistenceOfThePresentValuesTheRunUses) {
  Inputs in;
  for (int t = 0; t < 60; ++t) {
    in.x.push_back(std::sin(1.0 + t));
    in.y.push_back(std::cos(2.0 * t));
    in.q.push_back(std::sin(0.1 * t) + 0.001 * std::cos(5.0 * t));  // slow: rho near 0.99
  }
  auto present = [](const Values& s, int first, std::initializer_list<int> left_out = {}) {
    Values kept;
    for (int t = first; t < static_cast<int>(s.size()) - 1; ++t)
      if (std::find(left_out.begin(), left_out.end(), t) == left_out.end()) kept.push_back(s[t]);
    return kept;
  };
  struct Case {
    const char* name;
    std::function<void(Inputs&)> change;
    int first;                      // the time of the first observation, L - 1
    std::initializer_list<int> left_out;  // times of the observations dropped
  };
  const Case cases[] = {
      {"lag 1", [](Inputs&) {}, 0, {}},
      {"effect lag 3", [](Inputs& in) { in.options.lags.effect = 3; }, 2, {}},
      {"ranked", [](Inputs& in) { in.options.transform = nlgc::Transform::ranks; }, 0, {}},
      // the NaN at t = 6 spoils the observation at 6 and the lead of 5
      {"dropped",
       [](Inputs& in) {
         in.y[6] = kNaN;
         in.options.missing = nlgc::Missing::drop;
       },
       0, {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs run = in;
    c.change(run);
    const std::vector<nlgc::Series> conditioning = {run.q};
    const nlgc::Result r = nlgc::run_test(run.x, run.y, conditioning, run.options);
    const Values* sources[] = {&run.x, &run.y, &run.q};
    for (int s = 0; s < 3; ++s) {
      const Values used = present(*sources[s], c.first, c.left_out);
      ASSERT_EQ(static_cast<std::size_t>(r.n), used.size());
      const double rho = literal_rho(used);
      const nlgc::SeriesFlags& f = r.diagnostics.series[s];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(rho), std::bit_cast<std::uint64_t>(f.autocorrelation))
          << "series " << s;
      EXPECT_DOUBLE_EQ(r.n * (1.0 - rho) / (1.0 + rho), f.effective_size) << "series " << s;
      EXPECT_EQ(rho >= 0.95, f.persistent) << "series " << s;
    }
    EXPECT_TRUE(r.diagnostics.series[2].persistent);
    EXPECT_FALSE(r.diagnostics.any());  // persistence is no degenerate condition
  }
  const std::vector<nlgc::Series> conditioning = {in.q};
  EXPECT_TRUE(nlgc::check_inputs(in.x, in.y, conditioning).series[2].persistent);
  const std::array<nlgc::Result, 4> both = nlgc::run_both_directions(in.x, in.y, conditioning);
  for (const nlgc::Result& r : both) EXPECT_TRUE(r.diagnostics.series[2].persistent);
  in.q.assign(60, 1.0);
  const nlgc::SeriesFlags constant = nlgc::check_inputs(in.x, in.y, {in.q}).series[2];
  EXPECT_TRUE(std::isnan(constant.autocorrelation));
  EXPECT_FALSE(constant.persistent);
}

// Dropping leaves out what holds a gap and nothing else: without gaps it gives the bits of a
// run that refuses nothing.
TEST(MissingValues, DropCountsWhatItLeavesOut) {
  Inputs in = ordinary();
  in.options.threads = 1;
  nlgc::Options drop = in.options;
  drop.missing = nlgc::Missing::drop;
  const nlgc::Result refused = nlgc::run_test(in.x, in.y, {in.q}, in.options);
  const nlgc::Result whole = nlgc::run_test(in.x, in.y, {in.q}, drop);
  EXPECT_EQ(0, whole.dropped);
  EXPECT_EQ(refused.n, whole.n);
  for (const auto field : {&nlgc::Result::bandwidth, &nlgc::Result::sharpening_bandwidth,
                           &nlgc::Result::T2, &nlgc::Result::T2_z, &nlgc::Result::HJ,
                           &nlgc::Result::HJ_z})
    EXPECT_EQ(std::bit_cast<std::uint64_t>(refused.*field),
              std::bit_cast<std::uint64_t>(whole.*field));

  in.y[5] = kNaN;  // the effect at t = 5 and the lead of t = 4
  const nlgc::Result gapped = nlgc::run_test(in.x, in.y, {in.q}, drop);
  EXPECT_EQ(2, gapped.dropped);
  EXPECT_EQ(17, gapped.n);
  EXPECT_TRUE(std::isfinite(gapped.T2_z));
  EXPECT_FALSE(gapped.diagnostics.any());
}

// Refused, a NaN in any coordinate makes every statistic NaN, and so does an infinity with
// the sharpening (its own weight takes inf - inf). The test sees that before its pair loops:
// it asks no cancel flag (there are no blocks), and its NaN carries the payload of the first
// NaN of the columns (R's NA survives). Where the values stay finite (ranks) or an infinity
// only zeroes kernels (raw values, no sharpening), the loops run as ever.
TEST(MissingValues, ANaNIsFoundBeforeThePairLoops) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double r_na = std::bit_cast<double>(std::uint64_t{0x7ff00000000007a2});  // R's NA
  constexpr std::uint64_t kPayload = (std::uint64_t{1} << 51) - 1;
  struct Case {
    const char* name;
    std::function<void(Inputs&)> change;
    nlgc::Transform transform;
    bool sharpening;
    bool early;
  };
  const Case cases[] = {
      {"NaN in the cause", [](Inputs& in) { in.x[7] = kNaN; }, nlgc::Transform::standardise,
       true, true},
      {"R's NA in the cause, raw", [&](Inputs& in) { in.x[3] = r_na; }, nlgc::Transform::none,
       true, true},
      {"NaN in the lead alone, raw, no sharpening", [](Inputs& in) { in.y.back() = kNaN; },
       nlgc::Transform::none, false, true},
      {"infinity, standardised: NaN", [](Inputs& in) { in.q[4] = -kInf; },
       nlgc::Transform::standardise, false, true},
      {"infinity, raw, sharpened", [](Inputs& in) { in.q[4] = kInf; }, nlgc::Transform::none,
       true, true},
      {"infinity, raw, no sharpening", [](Inputs& in) { in.q[4] = kInf; },
       nlgc::Transform::none, false, false},
      {"NaN among ranks", [](Inputs& in) { in.x[7] = kNaN; }, nlgc::Transform::ranks, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in = ordinary();
    c.change(in);
    int polls = 0;
    in.options.cancel = [&] { return ++polls < 0; };
    in.options.transform = c.transform;
    in.options.sharpening = c.sharpening;
    const nlgc::Result r = nlgc::run_test(in.x, in.y, {in.q}, in.options);
    EXPECT_EQ(polls == 0, c.early) << polls << " polls";
    EXPECT_EQ(r.n, 19);
    if (!c.early) {
      EXPECT_TRUE(std::isfinite(r.T2_z) && std::isfinite(r.HJ_z));
      continue;
    }
    for (const double v : {r.T2, r.T2_z, r.p_T2, r.HJ, r.HJ_z, r.p_HJ}) EXPECT_TRUE(std::isnan(v));
    if (c.transform == nlgc::Transform::none && c.sharpening && std::isnan(in.x[3])) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.T2_z) & kPayload,
                std::bit_cast<std::uint64_t>(r_na) & kPayload);
    }
    EXPECT_TRUE(r.diagnostics.T2_variance_unreliable);
    EXPECT_TRUE(r.diagnostics.HJ_variance_unreliable);
  }
}

}  // namespace

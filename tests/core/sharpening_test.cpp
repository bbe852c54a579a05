// phihat against two-point examples worked out by hand, and the cases where a point keeps
// its value.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bits.h"
#include "nlgc.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Series of one run in coordinate order x, y, z, q, u; W is the number of conditioning series.
struct Points {
  int W;
  std::vector<double> s[5];
  int n() const { return static_cast<int>(s[0].size()); }
  double phihat(const char* label, int j, double eps2, double C2) const {
    if (W == 1)
      return nlgc::phihat(s[0].data(), s[1].data(), s[2].data(), s[3].data(), label, j, n(),
                          eps2, C2);
    return nlgc::phihat(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), label,
                        j, n(), eps2, C2);
  }
};

const char* const kLabels[5] = {"x", "y", "z", "q", "u"};

// Two points, p0 = 0 and p1 with some coordinates 1, eps2 = 1 and C2 = 1. With m coordinates
// differing, the weight across the pair is w = exp(-m/2) and each point's own weight is 1.
// Point 0 then moves by w/(1 + w) towards 1 in every differing coordinate, point 1 by the
// same amount towards 0, and the other coordinates stay 0: every coordinate enters the weight.
struct TwoPointCase {
  const char* name;
  int W;
  double p1[5];
  double shift_figure;  // w/(1 + w) to six decimals
};

TEST(Phihat, TwoPointExamples) {
  const TwoPointCase cases[] = {
      {"nlgc, x differs", 1, {1, 0, 0, 0, 0}, 0.377541},
      {"nlgc, x and y differ", 1, {1, 1, 0, 0, 0}, 0.268941},
      {"nlgc_4vars, x and u differ", 2, {1, 0, 0, 0, 1}, 0.268941},
  };
  for (const TwoPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    Points run{c.W, {}};
    int differing = 0;
    for (int v = 0; v < 3 + c.W; ++v) {
      run.s[v] = {0.0, c.p1[v]};
      differing += c.p1[v] != 0.0;
    }
    // num = w and den = 1 + w at point 0; num = -w and den = w + 1 at point 1
    const double w = std::exp(-differing / 2.0);
    const double shift = w / (1.0 + w);
    EXPECT_NEAR(c.shift_figure, shift, 5e-7);
    for (int v = 0; v < 3 + c.W; ++v) {
      SCOPED_TRACE(kLabels[v]);
      const bool moves = c.p1[v] != 0.0;
      EXPECT_BITS(moves ? shift : 0.0, run.phihat(kLabels[v], 0, 1.0, 1.0));
      EXPECT_BITS(moves ? 1.0 - shift : 0.0, run.phihat(kLabels[v], 1, 1.0, 1.0));
    }
  }
}

TEST(Phihat, LabelThatNamesNoCoordinateGivesZero) {
  const Points nlgc{1, {{0.5, 2.0, -1.0}, {1.5, 0.25, 3.0}, {-2.0, 1.0, 0.75}, {4.0, -3.0, 1.0}}};
  const Points nlgc_4vars{2, {{0.5, 2.0, -1.0}, {1.5, 0.25, 3.0}, {-2.0, 1.0, 0.75},
                           {4.0, -3.0, 1.0}, {0.125, 1.0, -5.0}}};
  const struct {
    const Points* run;
    const char* label;
  } cases[] = {
      {&nlgc, "u"},  {&nlgc, "X"},  {&nlgc, "xy"},       {&nlgc, ""}, {&nlgc, "w"},
      {&nlgc_4vars, "U"}, {&nlgc_4vars, "uu"}, {&nlgc_4vars, "q "}, {&nlgc_4vars, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("W=") + std::to_string(c.run->W) + " label \"" + c.label + "\"");
    for (int j = 0; j < c.run->n(); ++j) EXPECT_BITS(0.0, c.run->phihat(c.label, j, 0.8, 0.6));
  }
}

// A point with no neighbour within reach has only its own weight: num = 0, den = 1.
TEST(Phihat, LonelyPointKeepsItsValue) {
  const Points cases[] = {
      {1, {{0.3}, {-1.2}, {2.5}, {0.7}}},                  // n = 1
      {2, {{0.3}, {-1.2}, {2.5}, {0.7}, {-0.1}}},          // n = 1
      {1, {{0, 1e3, 2e3}, {1, 2, 3}, {0.5, 0.5, 0.5}, {-1, 0, 1}}},  // weights underflow
      {2, {{0, 1e3, 2e3}, {1, 2, 3}, {0.5, 0.5, 0.5}, {-1, 0, 1}, {7, 8, 9}}},
  };
  for (const Points& run : cases) {
    SCOPED_TRACE("W=" + std::to_string(run.W) + " n=" + std::to_string(run.n()));
    for (int v = 0; v < 3 + run.W; ++v)
      for (int j = 0; j < run.n(); ++j)
        EXPECT_BITS(run.s[v][j], run.phihat(kLabels[v], j, 0.9, 0.7)) << kLabels[v] << j;
  }
}

TEST(Phihat, NaNAnywhereMakesEverySharpenedValueNaN) {
  for (int W : {1, 2}) {
    SCOPED_TRACE("W=" + std::to_string(W));
    Points run{W, {{0.1, 0.2, 0.3, 0.4}, {1, 0, 1, 0}, {0.5, -0.5, 0.25, 0}, {2, 1, kNaN, 0},
                {0, 1, 2, 3}}};
    for (int v = 0; v < 3 + W; ++v)
      for (int j = 0; j < run.n(); ++j)
        EXPECT_TRUE(std::isnan(run.phihat(kLabels[v], j, 1.0, 0.5))) << kLabels[v] << j;
  }
}

}  // namespace

// The reference sharpening against the worked two-point figures and its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bit_equal.h"
#include "nlgc_ref.h"

namespace {

// The worked figures are given to six decimals.
constexpr double kSixDecimals = 5e-7;

struct Points4 {
  std::vector<double> x, y, z, q;
  double at(const char* label, int j, int n) const {
    return nlgc_ref::phihat(x.data(), y.data(), z.data(), q.data(), label, j, n, 1.0, 1.0);
  }
};

TEST(ReferenceSharpening, TwoPointFigures) {
  // p0 = 0, p1 = (1,0,0,0): the off-diagonal weight is exp(-0.5).
  Points4 a{{0, 1}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_NEAR(a.at("x", 0, 2), 0.377541, kSixDecimals);
  EXPECT_NEAR(a.at("x", 1, 2), 0.622459, kSixDecimals);
  for (const char* label : {"y", "z", "q"}) {
    EXPECT_BITS(0.0, a.at(label, 0, 2)) << label;
    EXPECT_BITS(0.0, a.at(label, 1, 2)) << label;
  }

  // p1 = (1,1,0,0): the y difference enters the weight of x as well.
  Points4 b{{0, 1}, {0, 1}, {0, 0}, {0, 0}};
  EXPECT_NEAR(b.at("x", 0, 2), 0.268941, kSixDecimals);
  EXPECT_NEAR(b.at("x", 1, 2), 0.731059, kSixDecimals);
  EXPECT_BITS(b.at("x", 0, 2), b.at("y", 0, 2));
  EXPECT_BITS(b.at("x", 1, 2), b.at("y", 1, 2));

  // Five coordinates, p1 = (1,0,0,0,1): u enters every weight.
  const double x[] = {0, 1}, y[] = {0, 0}, z[] = {0, 0}, q[] = {0, 0}, u[] = {0, 1};
  double x0 = nlgc_ref::phihat(x, y, z, q, u, "x", 0, 2, 1.0, 1.0);
  EXPECT_NEAR(x0, 0.268941, kSixDecimals);
  EXPECT_BITS(x0, nlgc_ref::phihat(x, y, z, q, u, "u", 0, 2, 1.0, 1.0));
}

TEST(ReferenceSharpening, LabelNamingNoCoordinateGivesZero) {
  Points4 p{{0.5, 1}, {2, 0}, {3, -1}, {4, 7}};
  for (const char* label : {"u", "X", "xy", ""}) EXPECT_BITS(0.0, p.at(label, 0, 2)) << label;
  const double u[] = {1, 2};
  for (const char* label : {"X", "uu", ""}) {
    EXPECT_BITS(0.0, nlgc_ref::phihat(p.x.data(), p.y.data(), p.z.data(), p.q.data(), u, label,
                                      1, 2, 1.0, 1.0))
        << label;
  }
}

TEST(ReferenceSharpening, IsolatedPointKeepsItsValue) {
  // n = 1, and points whose neighbours' weights underflow to 0.
  Points4 one{{0.3}, {-0.7}, {1.1}, {2.5}};
  EXPECT_BITS(0.3, one.at("x", 0, 1));
  EXPECT_BITS(2.5, one.at("q", 0, 1));
  Points4 far{{0.3, 1e6, -1e6}, {0.1, 0, 0}, {0.2, 0, 0}, {0.4, 0, 5}};
  EXPECT_BITS(0.3, far.at("x", 0, 3));
  EXPECT_BITS(0.4, far.at("q", 0, 3));
  EXPECT_BITS(5.0, far.at("q", 2, 3));
}

TEST(ReferenceSharpening, NaNAnywhereMakesEveryValueNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Points4 p{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, nan, 2}};
  for (const char* label : {"x", "y", "z", "q"}) {
    for (int j = 0; j < 3; j++) EXPECT_TRUE(std::isnan(p.at(label, j, 3))) << label << j;
  }
}

}  // namespace

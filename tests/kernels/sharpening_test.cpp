// The sharpening against two-point examples worked out by hand, and the cases where a point
// keeps its value, on every variant and on the fixed lag-1 shapes as well as run-time ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "stage_variants.h"

namespace nlgc_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string describe_layout(const Layout& l) {
  return "layout " + std::to_string(l.cause) + "," + std::to_string(l.effect) + "," +
         std::to_string(l.conditioning);
}

// Two points, p0 = 0 and p1 with some coordinates 1, eps2 = 1 and C2 = 1. With m coordinates
// differing, the weight across the pair is w = exp(-m/2) and each point's own weight is 1.
// Point 0 then moves by w/(1 + w) towards 1 in every differing coordinate, point 1 by the
// same amount towards 0, and the other coordinates stay 0: every coordinate enters the weight.
struct TwoPointCase {
  const char* name;
  Layout layout;
  std::vector<double> p1;
  double shift_figure;  // w/(1 + w) to six decimals
};

TEST(Sharpening, TwoPointExamples) {
  const TwoPointCase cases[] = {
      {"x differs", {1, 1, 1}, {1, 0, 0, 0}, 0.377541},
      {"x and y differ", {1, 1, 1}, {1, 1, 0, 0}, 0.268941},
      {"x and u differ", {1, 1, 2}, {1, 0, 0, 0, 1}, 0.268941},
      {"the lead differs, bivariate", {1, 1, 0}, {0, 0, 1}, 0.377541},
      {"an effect lag and q differ", {1, 2, 1}, {0, 0, 1, 0, 1}, 0.268941},
      {"three of eight differ", {2, 2, 3}, {1, 0, 0, 0, 0, 1, 0, 1}, 0.182426},
  };
  for (const SharpeningVariant& variant : sharpening_variants()) {
    for (const TwoPointCase& c : cases) {
      if (!variant.accepts(c.layout)) continue;
      SCOPED_TRACE(variant.name + ": " + c.name);
      ASSERT_EQ(static_cast<std::size_t>(c.layout.coords()), c.p1.size());
      Columns run;
      int differing = 0;
      for (const double v : c.p1) {
        run.push_back({0.0, v});
        differing += v != 0.0;
      }
      // num = w and den = 1 + w at point 0; num = -w and den = w + 1 at point 1
      const double w = std::exp(-differing / 2.0);
      const double shift = w / (1.0 + w);
      EXPECT_NEAR(c.shift_figure, shift, 5e-7);
      const Columns sharp = variant.sharpen(c.layout, run, 1.0, 1.0);
      for (std::size_t v = 0; v < c.p1.size(); ++v) {
        SCOPED_TRACE("coordinate " + std::to_string(v));
        const bool moves = c.p1[v] != 0.0;
        EXPECT_BITS(moves ? shift : 0.0, sharp[v][0]);
        EXPECT_BITS(moves ? 1.0 - shift : 0.0, sharp[v][1]);
      }
    }
  }
}

// A point with no neighbour within reach has only its own weight: num = 0, den = 1.
TEST(Sharpening, LonelyPointKeepsItsValue) {
  const struct {
    Layout layout;
    Columns run;
  } cases[] = {
      {{1, 1, 1}, {{0.3}, {-1.2}, {2.5}, {0.7}}},  // n = 1
      {{1, 1, 2}, {{0.3}, {-1.2}, {2.5}, {0.7}, {-0.1}}},
      // the weights of the other points underflow
      {{1, 1, 1}, {{0, 1e3, 2e3}, {1, 2, 3}, {0.5, 0.5, 0.5}, {-1, 0, 1}}},
      {{1, 1, 2}, {{0, 1e3, 2e3}, {1, 2, 3}, {0.5, 0.5, 0.5}, {-1, 0, 1}, {7, 8, 9}}},
      {{2, 1, 0}, {{0, 1e3, 2e3, -1e3, 5e3}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {1, 1, 2, 2, 3}}},
  };
  for (const SharpeningVariant& variant : sharpening_variants()) {
    for (const auto& c : cases) {
      if (!variant.accepts(c.layout)) continue;
      SCOPED_TRACE(variant.name + ": " + describe_layout(c.layout) + " n=" +
                   std::to_string(c.run[0].size()));
      const Columns sharp = variant.sharpen(c.layout, c.run, 0.9, 0.7);
      for (std::size_t v = 0; v < c.run.size(); ++v) EXPECT_BITS_EACH(c.run[v], sharp[v]);
    }
  }
}

TEST(Sharpening, NaNAnywhereMakesEverySharpenedValueNaN) {
  for (const Layout layout : {Layout{1, 1, 1}, Layout{1, 1, 2}, Layout{1, 2, 1}}) {
    Columns run;
    for (int c = 0; c < layout.coords(); ++c) run.push_back({0.1 * c, 1.0, -0.5, 0.25 * c});
    run[3][2] = kNaN;
    for (const SharpeningVariant& variant : sharpening_variants()) {
      if (!variant.accepts(layout)) continue;
      SCOPED_TRACE(variant.name + ": " + describe_layout(layout));
      const Columns sharp = variant.sharpen(layout, run, 1.0, 0.5);
      for (std::size_t v = 0; v < run.size(); ++v)
        for (std::size_t j = 0; j < run[v].size(); ++j)
          EXPECT_TRUE(std::isnan(sharp[v][j])) << "coordinate " << v << ", point " << j;
    }
  }
}

}  // namespace
}  // namespace nlgc_test

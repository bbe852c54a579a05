// The default bandwidths, variance lags and lag weights against the figures the programs
// print for known lengths, on every variant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "reference/general_reference.h"
#include "stats/long_run_variance.h"
#include "nlgc/nlgc.hpp"
#include "reference/run_setup.h"

namespace nlgc_test {
namespace {

namespace gen = nlgc_ref::general;

struct DefaultsVariant {
  std::string name;
  bool (*accepts)(int d);
  std::function<double(int N, int d)> bandwidth, sharpening_bandwidth;
  std::function<int(int N)> variance_lags;
  std::function<std::vector<double>(int K)> weights;
};

// The lag-1 reference knows the programs' two coordinate counts: 4 (nlgc) and 5 (nlgc_4vars).
int conditioning_series_of(int d) { return d - 3; }

std::vector<DefaultsVariant> variants() {
  return {
      {"library", [](int) { return true; },
       [](int N, int d) { return nlgc::default_bandwidths(N, d).test; },
       [](int N, int d) { return nlgc::default_bandwidths(N, d).sharpening; },
       [](int N) { return nlgc::default_variance_lags(N); },
       [](int K) { return nlgc::stats::bartlett_weights(K); }},
      {"lag-1 reference", [](int d) { return d == 4 || d == 5; },
       [](int N, int d) { return nlgc_ref::run_setup(N, conditioning_series_of(d)).EPS; },
       [](int N, int d) { return nlgc_ref::run_setup(N, conditioning_series_of(d)).eps2; },
       [](int N) { return nlgc_ref::run_setup(N, 1).K; },
       // run_setup sizes the weights by the K of N: N = K^4 has exactly K
       [](int K) { return nlgc_ref::run_setup(K * K * K * K, 1).ohm; }},
      {"general reference", [](int) { return true; }, gen::default_bandwidth,
       gen::default_sharpening_bandwidth, gen::default_variance_lags, gen::bartlett_weights},
  };
}

std::string fixed6(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

TEST(Defaults, RatesByCoordinateCount) {
  struct Row {
    int d;
    double r, s;
  };
  // d = 4 and 5 keep the programs' decimals; the others are the fractions as doubles.
  const Row rows[] = {{3, -2.0 / 11.0, -1.0 / 6.0},
                      {4, -0.16666667, -0.14285714},
                      {5, -0.153846, -0.125},
                      {6, -2.0 / 14.0, -1.0 / 9.0},
                      {16, -2.0 / 24.0, -1.0 / 19.0}};
  for (const DefaultsVariant& variant : variants()) {
    for (const Row& row : rows) {
      if (!variant.accepts(row.d)) continue;
      for (int N : {40, 500, 15000, 100000}) {
        SCOPED_TRACE(variant.name + ": d=" + std::to_string(row.d) + " N=" + std::to_string(N));
        EXPECT_BITS(2.4 * std::pow(static_cast<double>(N), row.r), variant.bandwidth(N, row.d));
        EXPECT_BITS(4.0 * std::pow(static_cast<double>(N), row.s),
                    variant.sharpening_bandwidth(N, row.d));
      }
    }
  }
}

TEST(Defaults, BandwidthAsThePrograms) {
  struct Row {
    int N, d;
    const char* printed;
  };
  const Row rows[] = {{500, 4, "0.851889"}, {500, 5, "0.922541"},
                      {15000, 4, "0.483277"}, {15000, 5, "0.546684"}};
  for (const DefaultsVariant& variant : variants()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(variant.name + ": N=" + std::to_string(row.N) + " d=" + std::to_string(row.d));
      EXPECT_EQ(row.printed, fixed6(variant.bandwidth(row.N, row.d)));
    }
    // The decimals are not the fractions: the printed figures come from them.
    EXPECT_NE(bits(2.4 * std::pow(500.0, -2.0 / 12.0)), bits(variant.bandwidth(500, 4)));
  }
}

TEST(Defaults, VarianceLagsAndWeights) {
  struct Row {
    int N, K;
  };
  for (const DefaultsVariant& variant : variants()) {
    SCOPED_TRACE(variant.name);
    for (Row r : {Row{15, 1}, Row{500, 4}, Row{624, 4}, Row{625, 5}, Row{15000, 11},
                  Row{100000, 17}})
      EXPECT_EQ(r.K, variant.variance_lags(r.N)) << "N=" << r.N;
    EXPECT_EQ((std::vector<double>{1.0, 1.5, 1.0, 0.5}), variant.weights(4));
    EXPECT_EQ((std::vector<double>{1.0}), variant.weights(1));
  }
}

}  // namespace
}  // namespace nlgc_test

// The run-wide parameters against the figures the programs print for known lengths.
#include "run_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string fixed6(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

TEST(ReferenceRunSetup, BandwidthAsPrinted) {
  EXPECT_EQ("0.851889", fixed6(nlgc_ref::run_setup(500, 1).EPS));
  EXPECT_EQ("0.922541", fixed6(nlgc_ref::run_setup(500, 2).EPS));
  EXPECT_EQ("0.483277", fixed6(nlgc_ref::run_setup(15000, 1).EPS));
  EXPECT_EQ("0.546684", fixed6(nlgc_ref::run_setup(15000, 2).EPS));
}

TEST(ReferenceRunSetup, LagsAndWeights) {
  struct Row {
    int N, K;
  };
  // K is the whole part of the fourth root of N, so 624 still gives 4 while 625 = 5^4 gives 5.
  for (Row r : {Row{15, 1}, Row{500, 4}, Row{624, 4}, Row{625, 5}, Row{15000, 11}}) {
    EXPECT_EQ(r.K, nlgc_ref::run_setup(r.N, 1).K) << "N=" << r.N;
  }
  // Lag 0 weighs 1 and lag k weighs 2(1 - k/K): 1.5, 1, 0.5 for K = 4.
  EXPECT_EQ((std::vector<double>{1.0, 1.5, 1.0, 0.5}), nlgc_ref::run_setup(500, 2).ohm);
  EXPECT_EQ((std::vector<double>{1.0}), nlgc_ref::run_setup(15, 1).ohm);
}

}  // namespace

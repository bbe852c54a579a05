// The lag-1 reference's testcaus: its mode selects the transform of every series, in place.
// (The statistics' worked figures run on every variant in tests/stats.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bit_equal.h"
#include "reference/nlgc_ref.h"

namespace {

// testcaus picks normalise for modes 0 and below, uniform above 0, for every series.
TEST(ReferenceTestcaus, ModeSelectsTransform) {
  const int n = 9;
  nlgc_ref::eps2 = 1.0;
  nlgc_ref::C2 = 0.5;
  nlgc_ref::K = 2;
  nlgc_ref::ohm = {1.0, 1.0};
  nlgc_ref::cov.assign(2, 0.0);
  nlgc_ref::h.assign(n, 0.0);
  for (auto& a : nlgc_ref::A) a.assign(n, 0.0);
  for (int columns : {4, 5}) {
    for (int mode : {-1, 0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << columns << " series, mode " << mode);
      std::vector<std::vector<double>> s(static_cast<std::size_t>(columns)), expected;
      for (int c = 0; c < columns; c++) {
        for (int t = 0; t < n; t++) s[c].push_back(std::sin(1.7 * t * (c + 1)));
      }
      expected = s;
      for (auto& e : expected) {
        if (mode > 0) {
          nlgc_ref::uniform(e.data(), n);
        } else {
          nlgc_ref::normalise(e.data(), n);
        }
      }
      if (columns == 4) {
        nlgc_ref::testcaus(s[0].data(), s[1].data(), s[2].data(), s[3].data(), n, 0.9, mode);
      } else {
        nlgc_ref::testcaus(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), n,
                           0.9, mode);
      }
      for (int c = 0; c < columns; c++) EXPECT_BITS_EACH(expected[c], s[c]) << "series " << c;
    }
  }
}

}  // namespace

// The reference behind the driver's core seam: install sizes the state as the driver would,
// testcaus dispatches on u, and results hands back the four values in the seam's order.
#include "reference_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bit_equal.h"
#include "nlgc_ref.h"

namespace {

std::vector<std::vector<double>> some_series(int columns, int N) {
  std::vector<std::vector<double>> s(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; c++) {
    for (int t = 0; t < N; t++) s[c].push_back(std::sin(0.9 * t * (c + 2)) + 0.1 * c);
  }
  return s;
}

TEST(ReferenceCore, RunsEitherProgramAndReportsInSeamOrder) {
  const nlgc::CoreOps core = reference_core();
  const int N = 12, n = N - 1;
  const std::vector<double> ohm = {1.0, 1.0};
  for (int columns : {4, 5}) {
    SCOPED_TRACE(testing::Message() << columns << " series");
    core.install(N, 0.9, 1.3, 0.24, ohm);
    EXPECT_EQ(2, nlgc_ref::K);
    EXPECT_EQ(static_cast<std::size_t>(N), nlgc_ref::h.size());
    EXPECT_EQ(static_cast<std::size_t>(N), nlgc_ref::A[3].size());
    EXPECT_EQ(static_cast<std::size_t>(2), nlgc_ref::cov.size());

    auto s = some_series(columns, N);
    core.testcaus(s[0].data(), s[1].data(), s[2].data(), s[3].data(),
                  columns == 5 ? s[4].data() : nullptr, n, 0.9, 1);
    const nlgc::RunResults r = core.results();

    auto direct = some_series(columns, N);
    if (columns == 4) {
      nlgc_ref::testcaus(direct[0].data(), direct[1].data(), direct[2].data(), direct[3].data(),
                         n, 0.9, 1);
    } else {
      nlgc_ref::testcaus(direct[0].data(), direct[1].data(), direct[2].data(), direct[3].data(),
                         direct[4].data(), n, 0.9, 1);
    }
    EXPECT_BITS(nlgc_ref::p_T2, r.p_T2);
    EXPECT_BITS(nlgc_ref::T2_TVAL, r.T2_TVAL);
    EXPECT_BITS(nlgc_ref::p_HJ, r.p_HJ);
    EXPECT_BITS(nlgc_ref::HJ_TVAL, r.HJ_TVAL);
    EXPECT_TRUE(std::isfinite(r.T2_TVAL) && std::isfinite(r.HJ_TVAL));
    for (int c = 0; c < columns; c++) {
      for (int t = 0; t < N; t++) EXPECT_BITS(direct[c][t], s[c][t]) << c << "," << t;
    }
    core.release();
    EXPECT_TRUE(nlgc_ref::h.empty() && nlgc_ref::cov.empty() && nlgc_ref::ohm.empty());
  }
}

}  // namespace

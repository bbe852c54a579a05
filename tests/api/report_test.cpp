// The report lines against printf: every number as "%f" writes it in the "C" locale, the
// names and the bracket of the conditioning series as the programs word them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "nlgc/report_lines.hpp"

namespace {

// The buffer has room for the longest text the table can ask for: the largest double has 309
// digits before the point, so with a sign, the point and six decimals it takes 317 characters,
// plus the terminating null.
std::string printf_fixed(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Halfway cases, values that round to a signed zero, the largest double, NaNs of either sign
// and the infinities.
const double kValues[] = {0.0,
                          -0.0,
                          1.0,
                          -2.5,
                          0.0000005,
                          0.0000015,
                          0.0000025,
                          -0.0000004,
                          1e-300,
                          0.1234565,
                          123456789.9999995,
                          1e22,
                          std::numeric_limits<double>::max(),
                          -std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};

// Each value reaches result_line in four shapes, so one table entry exercises more than its own
// rounding: as it is, negated, one representable step closer to zero, and divided by 3. The step
// turns the smallest denormal into zero and infinity into the largest double, and moves a
// near-halfway decimal to its neighbour.
TEST(ReportLines, NumbersAreWrittenAsPrintfWritesThem) {
  for (const double value : kValues) {
    nlgc::Result r;
    r.p_T2 = value;
    r.T2_z = -value;
    r.p_HJ = std::nextafter(value, 0.0);
    r.HJ_z = value / 3;
    const std::string expected = "lX=lY=lQ=2, p_T2=" + printf_fixed(r.p_T2) +
                                 " T_T2=" + printf_fixed(r.T2_z) + ", p_HJ=" +
                                 printf_fixed(r.p_HJ) + " T_HJ=" + printf_fixed(r.HJ_z);
    EXPECT_EQ(nlgc::result_line(r, 2), expected) << value;
    EXPECT_EQ(nlgc::bandwidth_line(value), "epsilon=" + printf_fixed(value)) << value;
  }
}

TEST(ReportLines, HypothesisNamesTheConditioningSeries) {
  struct Case {
    std::vector<std::string> conditioning;
    bool ranks;
    const char* expected;
  };
  // The expected texts fix the separators: no names give no bracket, one name stands alone, two
  // are joined by "and", and three take a comma before the final "and". The blank after UNIF
  // belongs to the line, so trimming it would break the match.
  const Case cases[] = {
      {{}, false, "x does not granger cause y"},
      {{}, true, "x does not granger cause y - UNIF "},
      {{"q.txt"}, false, "x does not granger cause y (corrected for the presence of q.txt)"},
      {{"q.txt", "u.txt"}, true,
       "x does not granger cause y (corrected for the presence of q.txt and u.txt) - UNIF "},
      {{"a", "b", "c"}, false,
       "x does not granger cause y (corrected for the presence of a, b and c)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nlgc::hypothesis_line("x", "y", c.conditioning, c.ranks), c.expected);
}

}  // namespace

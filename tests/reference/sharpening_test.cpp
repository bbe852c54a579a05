// The lag-1 reference's sharpening by label: a label is compared as a whole string, and one
// that names no coordinate gives 0. (The worked figures run on every variant in tests/kernels.)
#include <gtest/gtest.h>

#include <vector>

#include "bit_equal.h"
#include "reference/nlgc_ref.h"

namespace {

TEST(ReferenceSharpening, LabelNamingNoCoordinateGivesZero) {
  const std::vector<double> x = {0.5, 1}, y = {2, 0}, z = {3, -1}, q = {4, 7}, u = {1, 2};
  for (const char* label : {"u", "X", "xy", "", "w"})
    for (int j : {0, 1})
      EXPECT_BITS(0.0, nlgc_ref::phihat(x.data(), y.data(), z.data(), q.data(), label, j, 2, 1.0,
                                        1.0))
          << "\"" << label << "\", j=" << j;
  for (const char* label : {"X", "U", "uu", "q ", ""})
    for (int j : {0, 1})
      EXPECT_BITS(0.0, nlgc_ref::phihat(x.data(), y.data(), z.data(), q.data(), u.data(), label, j,
                                        2, 1.0, 1.0))
          << "\"" << label << "\", j=" << j;
}

}  // namespace

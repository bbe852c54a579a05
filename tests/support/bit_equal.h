// Comparing doubles by their 64-bit patterns: the library promises exact bits, so a tolerance
// would hide the faults that matter. Any two NaNs count as equal, whatever their sign and
// payload: which operand's NaN propagates is the compiler's choice.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace nlgc_test {

inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

inline bool same_bits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

// "%.17g (0x...)": enough to tell two doubles apart at a glance.
inline std::string describe(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (0x%016llx)", v,
                static_cast<unsigned long long>(bits(v)));
  return text;
}

inline ::testing::AssertionResult SameBits(const char* expected_expr, const char* actual_expr,
                                           double expected, double actual) {
  if (same_bits(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_expr << " is " << describe(actual)
                                       << ", expected " << expected_expr << " = "
                                       << describe(expected);
}

// Entry by entry, naming the first few entries that differ.
inline ::testing::AssertionResult SameBitsEach(const char* expected_expr, const char* actual_expr,
                                               const std::vector<double>& expected,
                                               const std::vector<double>& actual) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure() << actual_expr << " has " << actual.size()
                                         << " entries, " << expected_expr << " "
                                         << expected.size();
  std::size_t differ = 0;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (same_bits(expected[i], actual[i])) continue;
    if (++differ <= 4)
      failure << "\n  [" << i << "] " << describe(actual[i]) << ", expected "
              << describe(expected[i]);
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  return failure << "\n  " << differ << " of " << expected.size() << " entries of "
                 << actual_expr << " differ from " << expected_expr;
}

}  // namespace nlgc_test

#define EXPECT_BITS(expected, actual) \
  EXPECT_PRED_FORMAT2(::nlgc_test::SameBits, expected, actual)
#define EXPECT_BITS_EACH(expected, actual) \
  EXPECT_PRED_FORMAT2(::nlgc_test::SameBitsEach, expected, actual)

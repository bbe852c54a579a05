// Comparing doubles by their 64-bit patterns. Any two NaNs count as equal: which operand's
// NaN propagates, and so its sign and payload, is the compiler's choice.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace nlgc_test {

inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

inline bool same_bits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

// "%.17g (0x...)": enough to tell two doubles apart at a glance.
inline std::string describe(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g (0x%016llx)", v,
                static_cast<unsigned long long>(bits(v)));
  return buf;
}

inline ::testing::AssertionResult SameBits(const char* expected_expr, const char* actual_expr,
                                           double expected, double actual) {
  if (same_bits(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual_expr << " is " << describe(actual) << ", expected " << expected_expr << " = "
         << describe(expected);
}

}  // namespace nlgc_test

#define EXPECT_BITS(expected, actual) \
  EXPECT_PRED_FORMAT2(::nlgc_test::SameBits, expected, actual)

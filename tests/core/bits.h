// Bitwise comparison of doubles for the core's tests: the core promises exact bits, so a
// tolerance would hide the faults that matter. Two NaNs count as equal whatever their sign
// and payload, since which operand's NaN propagates is the compiler's choice.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace nlgc_test {

inline bool same_bits(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline std::string show(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (0x%016llx)", v,
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
  return text;
}

inline ::testing::AssertionResult SameBits(const char* expected_expr, const char* actual_expr,
                                           double expected, double actual) {
  if (same_bits(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_expr << " is " << show(actual) << "\n"
                                       << "expected " << expected_expr << ", "
                                       << show(expected);
}

}  // namespace nlgc_test

#define EXPECT_BITS(expected, actual) \
  EXPECT_PRED_FORMAT2(::nlgc_test::SameBits, expected, actual)

/*
 * Reads the comparison settings from the environment, with one checked parser for counts and
 * separate handling for the seed. An unset or empty variable gives the default; a malformed one
 * records a test failure and the run goes on with the default.
 */
#include "knobs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace nlgc_test {
namespace {

std::uint64_t knob(const char* name, std::uint64_t fallback, std::uint64_t at_least) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  // Base 0 also accepts hexadecimal and octal, so "010" is read as 8.
  const unsigned long long value = std::strtoull(text, &end, 0);
  // strtoull wraps a negative number to a huge one without an error, hence the test for the minus
  // sign.
  if (errno != 0 || *end != '\0' || *text == '-' || value < at_least || value > (1ULL << 31)) {
    ADD_FAILURE() << name << "=" << text << " is not a count of at least " << at_least
                  << "; using " << fallback;
    return fallback;
  }
  return value;
}

}  // namespace

Knobs compare_knobs() {
  Knobs k;
  k.cases = static_cast<int>(knob("NLGC_COMPARE_CASES", 40, 0));
  k.max_n = static_cast<int>(knob("NLGC_COMPARE_MAXN", 300, 2));
  // The seed does not go through knob() because its whole 64-bit range is valid, zero included.
  const char* seed = std::getenv("NLGC_COMPARE_SEED");
  k.seed = 20240611;
  if (seed != nullptr && *seed != '\0') {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(seed, &end, 0);
    if (errno != 0 || *end != '\0' || *seed == '-')
      ADD_FAILURE() << "NLGC_COMPARE_SEED=" << seed << " is not a number; using " << k.seed;
    else
      k.seed = value;
  }
  // n = N - 1 of a 3000-value series: a multiple of no vector width or block size.
  k.large_n = static_cast<int>(knob("NLGC_COMPARE_LARGE_N", 2999, 2));
  if (const char* list = std::getenv("NLGC_COMPARE_IMPLEMENTATIONS")) k.implementations = list;
  return k;
}

}  // namespace nlgc_test

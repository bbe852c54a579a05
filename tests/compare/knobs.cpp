#include "knobs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace nlgc_test {
namespace {

// A knob that is set but not a number fails the test rather than being ignored.
std::uint64_t knob(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0') {
    ADD_FAILURE() << name << "=" << text << " is not a number; using " << fallback;
    return fallback;
  }
  return value;
}

}  // namespace

Knobs compare_knobs() {
  Knobs k;
  k.cases = static_cast<int>(knob("NLGC_COMPARE_CASES", 240));
  k.max_n = static_cast<int>(knob("NLGC_COMPARE_MAXN", 300));
  k.seed = knob("NLGC_COMPARE_SEED", 20240611);
  // n = N - 1 of a 3000-value series: a multiple of no vector width or block size.
  k.large_n = static_cast<int>(knob("NLGC_COMPARE_LARGE_N", 2999));
  return k;
}

}  // namespace nlgc_test

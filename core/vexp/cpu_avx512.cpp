// CPUID and XGETBV for AVX-512: a CPU may offer the instructions while the operating system
// does not save the registers, and then they fault.
#include <cpuid.h>

#include <cstdint>

#include "vexp/exp8_select.h"

namespace nlgc::vexp {
namespace {

// XCR0, the register state the operating system saves; read only where OSXSAVE says XGETBV
// exists.
std::uint64_t saved_state() {
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32) | low;
}

bool detect() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, a, b, c, d);
  constexpr unsigned kFma = 1u << 12, kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((c & (kFma | kOsxsave | kAvx)) != (kFma | kOsxsave | kAvx)) return false;
  __cpuid_count(7, 0, a, b, c, d);
  constexpr unsigned kAvx2 = 1u << 5, kF = 1u << 16, kDq = 1u << 17, kBw = 1u << 30,
                     kVl = 1u << 31;
  constexpr unsigned kWanted = kAvx2 | kF | kDq | kBw | kVl;
  if ((b & kWanted) != kWanted) return false;
  // SSE, AVX (upper 128 bits), opmask, upper 256 bits of zmm0-15, zmm16-31.
  constexpr std::uint64_t kStates = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
  return (saved_state() & kStates) == kStates;
}

}  // namespace

bool cpu_runs_avx512() {
  static const bool runs = detect();
  return runs;
}

}  // namespace nlgc::vexp

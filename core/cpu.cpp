// CPUID for the instructions, XGETBV for the register state the operating system saves.
#include "cpu.h"

#include <cpuid.h>

#include <cstdint>

namespace nlgc::cpu {
namespace {

// XCR0, the register state the operating system saves; read only where OSXSAVE says XGETBV
// exists.
std::uint64_t saved_state() {
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32) | low;
}

Features probe() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return 0;
  __cpuid(1, a, b, c, d);
  constexpr unsigned kFma = 1u << 12, kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((c & (kFma | kOsxsave | kAvx)) != (kFma | kOsxsave | kAvx)) return 0;
  const std::uint64_t state = saved_state();
  // SSE and the upper 128 bits of the ymm registers.
  constexpr std::uint64_t kAvxStates = (1u << 1) | (1u << 2);
  if ((state & kAvxStates) != kAvxStates) return 0;
  __cpuid_count(7, 0, a, b, c, d);
  constexpr unsigned kAvx2 = 1u << 5;
  if ((b & kAvx2) == 0) return 0;
  Features found = kAvx2Fma;
  constexpr unsigned kF = 1u << 16, kDq = 1u << 17, kBw = 1u << 30, kVl = 1u << 31;
  constexpr unsigned kAvx512Sets = kF | kDq | kBw | kVl;
  // The opmask, the upper 256 bits of zmm0-15, and zmm16-31.
  constexpr std::uint64_t kAvx512States = (1u << 5) | (1u << 6) | (1u << 7);
  if ((b & kAvx512Sets) == kAvx512Sets && (state & kAvx512States) == kAvx512States)
    found |= kAvx512;
  return found;
}

}  // namespace

Features features_here() {
  static const Features found = probe();
  return found;
}

std::string feature_names(Features features) {
  std::string names;
  auto add = [&names](const char* more) {
    if (!names.empty()) names += ',';
    names += more;
  };
  if ((features & kAvx2Fma) != 0) add("avx2,fma");
  if ((features & kAvx512) != 0) add("avx512f,avx512dq,avx512bw,avx512vl");
  return names;
}

}  // namespace nlgc::cpu

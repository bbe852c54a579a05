// Helpers shared by the exp tests: bit comparison, knobs, and which build of exp the platform
// runs in this process.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "cpu.h"
#include "vexp/exp8_select.h"
#include "vexp/exp_batch.h"
#include "vexp/exp_select.h"

#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

namespace nlgc::vexp {

// Test names show the path ("/fused"); ctest's test discovery takes them from this.
inline void PrintTo(ExpPath path, std::ostream* out) { *out << exp_path_name(path); }

}  // namespace nlgc::vexp

namespace nlgc::vexp::test {

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Equal bit patterns; any two NaNs count as equal.
inline bool same_result(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

inline std::string hex(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a (0x%016llx)", x, static_cast<unsigned long long>(bits(x)));
  return text;
}

// A knob from the environment, or its default.
inline std::uint64_t env_u64(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 0) : fallback;
}

inline std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// A double uniform in [0, 1).
inline double unit(std::uint64_t& state) {
  return static_cast<double>(splitmix64(state) >> 11) * 0x1p-53;
}

// The vector pattern of the build of exp that glibc picked for this process: its FMA build
// when it deems both FMA and AVX2 usable (GLIBC_TUNABLES can hide them), else its plain one.
inline ExpPath platform_pattern() {
#if defined(CPU_FEATURE_ACTIVE)
  const bool fma_build = CPU_FEATURE_ACTIVE(FMA) && CPU_FEATURE_ACTIVE(AVX2);
#else
  const bool fma_build = __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
#endif
  return fma_build ? ExpPath::Fused : ExpPath::Unfused;
}

// The path the self-check should choose here.
inline ExpPath expected_choice() {
  return cpu_runs_exp_path(ExpPath::Fused) ? platform_pattern() : ExpPath::Scalar;
}

inline ExpBatchFn batch_of(ExpPath path) {
  switch (path) {
    case ExpPath::Fused:
      return exp_batch_fused;
    case ExpPath::Unfused:
      return exp_batch_unfused;
    case ExpPath::Scalar:
      break;
  }
  return exp_batch_scalar;
}

// Tests run on each path; a vector pattern only where glibc's exp runs the same pattern.
class ExpPathTest : public ::testing::TestWithParam<ExpPath> {
 protected:
  void SetUp() override {
    if (!cpu_runs_exp_path(GetParam())) GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
    if (GetParam() != ExpPath::Scalar && GetParam() != platform_pattern()) {
      GTEST_SKIP() << "glibc runs its " << exp_path_name(platform_pattern())
                   << " build of exp in this process";
    }
  }
};

// A vector exp under test: 4 lanes (AVX2) or 8 (AVX-512), in one fusing pattern. Test names
// show it: "fused" for the 4-wide one, "avx512_fused" for the 8-wide one.
struct VectorExp {
  int lanes;
  ExpPath path;
};

inline void PrintTo(const VectorExp& v, std::ostream* out) {
  *out << (v.lanes == 8 ? "avx512_" : "") << exp_path_name(v.path);
}

inline constexpr VectorExp kVectorExps[] = {
    {4, ExpPath::Fused}, {4, ExpPath::Unfused}, {8, ExpPath::Fused}, {8, ExpPath::Unfused}};

inline ExpBatchFn batch_of(const VectorExp& v) {
  if (v.lanes == 4) return batch_of(v.path);
  return v.path == ExpPath::Fused ? exp_batch8_fused : exp_batch8_unfused;
}

// Tests of each vector exp, skipped (and saying why) where the CPU cannot run it or glibc's exp
// runs the other pattern.
class VectorExpTest : public ::testing::TestWithParam<VectorExp> {
 protected:
  void SetUp() override {
    if (GetParam().lanes == 8 && !nlgc::cpu::runs_here(nlgc::cpu::kAvx512))
      GTEST_SKIP() << "this CPU or its operating system lacks AVX-512";
    if (!cpu_runs_exp_path(GetParam().path)) GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
    if (GetParam().path != platform_pattern()) {
      GTEST_SKIP() << "glibc runs its " << exp_path_name(platform_pattern())
                   << " build of exp in this process";
    }
  }
};

}  // namespace nlgc::vexp::test

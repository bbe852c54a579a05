// An 8-wide AVX-512 exp that returns exactly the bits of the platform's scalar exp.
//
// The same algorithm as the 4-wide exp of vector_exp.h, on eight lanes: each lane performs the
// same operations in the same order, with the same table and constants, and the same choice
// of fused or plain multiply-adds (the Pattern argument, see FuseStep there). Ranges, special
// lanes and the ordered form are as in vector_exp.h; special lanes come back as a mask of
// eight bits.
//
// Use from a kernel loop that carries NLGC_TARGET_AVX512, and only after
// self_checked_exp8_path() (exp_select.h) said Fused or Unfused. Every file that includes this
// header must be compiled with -ffp-contract=off (link nlgc_flags).
//
//   __mmask8 special = 0;
//   __m512d e = nlgc::vexp::exp8<Fused>(arg, special);
//   if (special != 0) [[unlikely]] e = nlgc::vexp::exp8_fix_special(arg, e, special);
//
// All functions here are pure and thread-safe.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "vexp/vector_exp.h"

// The x86-64-v4 set: what the core's probe checks for as cpu::kAvx512 (cpu.h).
#define NLGC_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")))

namespace nlgc::vexp {
namespace detail {

// Every lane. The unmasked forms of some intrinsics trip GCC 12's maybe-uninitialized
// warning inside its own header; with all lanes set the masked forms compile to the same
// instructions.
inline constexpr __mmask8 kAll = 0xff;

NLGC_TARGET_AVX512 inline __m512d broadcast8_bits(std::uint64_t bits) {
  return _mm512_set1_pd(std::bit_cast<double>(bits));
}

template <unsigned Pattern, FuseStep Step>
NLGC_TARGET_AVX512 inline __m512d mul_add8(__m512d a, __m512d b, __m512d c) {
  if constexpr ((Pattern & Step) != 0) {
    return _mm512_fmadd_pd(a, b, c);
  } else {
    return _mm512_add_pd(_mm512_mul_pd(a, b), c);
  }
}

// The table rows of lanes first, first + 2, first + 4, first + 6, one per 128-bit quarter.
NLGC_TARGET_AVX512 NLGC_VEXP_ALWAYS_INLINE inline __m512i table_rows8(const std::uint64_t* k,
                                                                      int first) {
  const __m256i low = _mm256_set_m128i(table_row(k[first + 2]), table_row(k[first]));
  const __m256i high = _mm256_set_m128i(table_row(k[first + 6]), table_row(k[first + 4]));
  return _mm512_maskz_inserti64x4(kAll, _mm512_castsi256_si512(low), high, 1);
}

// The main path with an arbitrary fusing pattern: the platform's bits for 2^-54 <= |x| < 512,
// unspecified values (but no fault) elsewhere.
template <unsigned Pattern>
NLGC_TARGET_AVX512 NLGC_VEXP_ALWAYS_INLINE inline __m512d exp8_main_pattern(__m512d x) {
  const __m512d shift = broadcast8_bits(kShiftBits);

  const __m512d kd0 = mul_add8<Pattern, kFuseKd>(x, broadcast8_bits(kInvLn2NBits), shift);
  const __m512i ki = _mm512_castpd_si512(kd0);
  const __m512d kd = _mm512_sub_pd(kd0, shift);
  const __m512d r_hi = mul_add8<Pattern, kFuseRHi>(kd, broadcast8_bits(kNegLn2HiNBits), x);
  const __m512d r = mul_add8<Pattern, kFuseRLo>(kd, broadcast8_bits(kNegLn2LoNBits), r_hi);

  // The rows are loaded one by one through the integer unit, as in the 4-wide exp; two 8-wide
  // gathers measured slower. Within each 128-bit quarter q, the unpacks pair lane 2q (rows of
  // the even lanes) with lane 2q + 1 (odd lanes), which puts T and H back in lane order.
  alignas(64) std::uint64_t lane_k[8];
  _mm512_store_si512(reinterpret_cast<__m512i*>(lane_k), ki);
  __asm__("" : "+m"(lane_k));  // keeps the compiler from turning the loads into extracts
  const __m512i even = table_rows8(lane_k, 0);
  const __m512i odd = table_rows8(lane_k, 1);
  const __m512d tail = _mm512_castsi512_pd(_mm512_maskz_unpacklo_epi64(kAll, even, odd));
  const __m512i sbits = _mm512_add_epi64(_mm512_maskz_unpackhi_epi64(kAll, even, odd),
                                         _mm512_maskz_slli_epi64(kAll, ki, 45));
  const __m512d scale = _mm512_castsi512_pd(sbits);

  const __m512d r2 = _mm512_mul_pd(r, r);
  const __m512d c2 = broadcast8_bits(kC2Bits), c3 = broadcast8_bits(kC3Bits);
  const __m512d c4 = broadcast8_bits(kC4Bits), c5 = broadcast8_bits(kC5Bits);
  const __m512d p23 = mul_add8<Pattern, kFuseP23>(r, c3, c2);
  const __m512d p45 = mul_add8<Pattern, kFuseP45>(r, c5, c4);
  const __m512d b = mul_add8<Pattern, kFuseB>(r2, p23, _mm512_add_pd(tail, r));
  const __m512d tmp = mul_add8<Pattern, kFuseTmp>(_mm512_mul_pd(r2, r2), p45, b);
  return mul_add8<Pattern, kFuseResult>(scale, tmp, scale);
}

template <unsigned Pattern>
NLGC_TARGET_AVX512 NLGC_VEXP_ALWAYS_INLINE inline __m512d exp8_pattern(__m512d x,
                                                                       __mmask8& special_lanes) {
  const __m512d main = exp8_main_pattern<Pattern>(x);
  const __m512d abs_x = _mm512_abs_pd(x);
  const __mmask8 tiny = _mm512_cmp_pd_mask(abs_x, _mm512_set1_pd(kTinyBound), _CMP_LT_OQ);
  special_lanes = _mm512_cmp_pd_mask(abs_x, _mm512_set1_pd(kMainBound), _CMP_NLT_UQ);
  return _mm512_mask_blend_pd(tiny, main, _mm512_add_pd(_mm512_set1_pd(1.0), x));
}

}  // namespace detail

// exp of the eight lanes of x, bit-identical to the platform's exp in every lane whose bit is
// clear in special_lanes; the other lanes hold unspecified values.
template <bool Fused>
NLGC_TARGET_AVX512 NLGC_VEXP_ALWAYS_INLINE inline __m512d exp8(__m512d x,
                                                               __mmask8& special_lanes) {
  return detail::exp8_pattern<Fused ? detail::kFuseAll : detail::kFuseNone>(
      x, special_lanes);
}

// Replaces the special lanes of e = exp8(x, special_lanes) by the platform's exp of x.
NLGC_TARGET_AVX512 inline __m512d exp8_fix_special(__m512d x, __m512d e,
                                                   __mmask8 special_lanes) {
  alignas(64) double in[8];
  alignas(64) double out[8];
  _mm512_store_pd(in, x);
  _mm512_store_pd(out, e);
  exp_lanes_scalar(in, out, special_lanes & 0xf);
  exp_lanes_scalar(in + 4, out + 4, special_lanes >> 4);
  return _mm512_load_pd(out);
}

// exp of all eight lanes, each bit-identical to the platform's exp.
template <bool Fused>
NLGC_TARGET_AVX512 NLGC_VEXP_ALWAYS_INLINE inline __m512d exp8_exact(__m512d x) {
  __mmask8 special_lanes = 0;
  const __m512d e = exp8<Fused>(x, special_lanes);
  if (special_lanes != 0) [[unlikely]] return exp8_fix_special(x, e, special_lanes);
  return e;
}

namespace detail {

// The slow way of exp8_ordered, out of line: inlined into every kernel loop it would double
// their code for a branch that ordinary data never take.
template <bool Fused, int Count>
NLGC_TARGET_AVX512 __attribute__((noinline)) void exp8_each(const __m512d* x, __m512d* k) {
  for (int v = 0; v < Count; ++v) k[v] = exp8_exact<Fused>(x[v]);
}

}  // namespace detail

// exp of count vectors ordered lane by lane, as exp4_ordered in vector_exp.h: one test of the
// two outer vectors decides whether every lane lies on the main path.
template <bool Fused, int Count>
NLGC_TARGET_AVX512 NLGC_VEXP_ALWAYS_INLINE inline void exp8_ordered(const __m512d* x,
                                                                    __m512d* k) {
  constexpr unsigned kPattern = Fused ? detail::kFuseAll : detail::kFuseNone;
  for (int v = 0; v < Count; ++v) k[v] = detail::exp8_main_pattern<kPattern>(x[v]);
  const __mmask8 above_low =
      _mm512_cmp_pd_mask(x[0], _mm512_set1_pd(-detail::kMainBound), _CMP_GT_OQ);
  const __mmask8 below_high =
      _mm512_cmp_pd_mask(x[Count - 1], _mm512_set1_pd(-detail::kTinyBound), _CMP_LE_OQ);
  if (static_cast<__mmask8>(above_low & below_high) != 0xff) [[unlikely]] {
    detail::exp8_each<Fused, Count>(x, k);
  }
}

}  // namespace nlgc::vexp

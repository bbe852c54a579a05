// A 4-wide AVX2 exp that returns exactly the bits of the platform's scalar exp.
//
// The platform's exp (glibc 2.29 and later on x86-64) is a short table-driven algorithm. Each
// lane below performs the same operations in the same order, so each lane is rounded exactly
// as the scalar function rounds it. The platform ships two builds of that algorithm: on CPUs
// with FMA eight multiply-adds are fused, elsewhere none is. Both are here (the Fused template
// argument); exp_select.h decides at run time which one matches the platform.
//
// Ranges, by lane:
//   2^-54 <= |x| < 512   the main path, computed here;
//   |x| < 2^-54          1 + x (this covers +-0 and the subnormals), computed here;
//   otherwise            |x| >= 512, +-inf, NaN: reported in special_lanes, to be evaluated
//                        by the platform's exp (exp_lanes_scalar below). This includes the
//                        underflow region x < -708.4, where the platform takes another route.
//
// Use from a kernel loop. The functions carry the target attribute NLGC_TARGET_AVX2_FMA; a
// caller inlines them if it carries the same attribute (or is in a file compiled with
// -mavx2 -mfma), and it may run them only after current_exp_path() (exp_select.h) said Fused
// or Unfused. Every file that includes this header must be compiled with -ffp-contract=off
// (link nlgc_flags), or the compiler may fuse the unfused pattern's mul and add.
//
//   int special = 0;
//   __m256d e = nlgc::vexp::exp4<Fused>(arg, special);
//   if (special != 0) [[unlikely]] e = nlgc::vexp::exp4_fix_special(arg, e, special);
//
// All functions here are pure and thread-safe.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#define NLGC_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))
// The kernel loops need the main path inlined into every step: a call per step is a large
// share of their time, and GCC stops inlining it on its own once many loops use it.
#define NLGC_VEXP_ALWAYS_INLINE __attribute__((always_inline))

namespace nlgc::vexp {

// Evaluates the platform's exp on the lanes of in[0..3] whose bit is set in lanes, into the
// same lanes of out; other lanes of out are left alone. Plain x86-64 code (vector_exp.cpp).
void exp_lanes_scalar(const double* in, double* out, int lanes);

namespace detail {

// The 128 table rows {bits of T[k], bits of H[k] - k * 2^45}; see exp_table_gen.py.
alignas(64) inline constexpr std::uint64_t kTable[256] = {
#include "exp_table.inc"
};

// The constants of the algorithm, N = 128 table entries per octave.
inline constexpr std::uint64_t kInvLn2NBits = 0x40671547652b82fe;   // N / ln 2 = 184.66...
inline constexpr std::uint64_t kShiftBits = 0x4338000000000000;     // 1.5 * 2^52
inline constexpr std::uint64_t kNegLn2HiNBits = 0xbf762e42fefa0000; // -ln 2 / N, 36 bits
inline constexpr std::uint64_t kNegLn2LoNBits = 0xbd0cf79abc9e3b3a; // -ln 2 / N - hi
inline constexpr std::uint64_t kC2Bits = 0x3fdffffffffffdbd;        // ~ 1/2
inline constexpr std::uint64_t kC3Bits = 0x3fc555555555543c;        // ~ 1/6
inline constexpr std::uint64_t kC4Bits = 0x3fa55555cf172b91;        // ~ 1/24
inline constexpr std::uint64_t kC5Bits = 0x3f81111167a4d017;        // ~ 1/120
inline constexpr double kTinyBound = 0x1p-54;  // below: exp(x) rounds like 1 + x
inline constexpr double kMainBound = 512.0;    // from here on: the platform's special cases

// The eight multiply-adds that the platform's FMA build fuses, one bit each. A pattern is a
// set of these bits; the two real ones are kFuseAll and kFuseNone, the others exist so that
// tests can show the self-check telling a single unfused step apart.
enum FuseStep : unsigned {
  kFuseKd = 1u << 0,      // kd0 = x * InvLn2N + Shift
  kFuseRHi = 1u << 1,     // x + kd * NegLn2hiN
  kFuseRLo = 1u << 2,     // ... + kd * NegLn2loN
  kFuseP23 = 1u << 3,     // C2 + r * C3
  kFuseP45 = 1u << 4,     // C4 + r * C5
  kFuseB = 1u << 5,       // (tail + r) + r2 * p23
  kFuseTmp = 1u << 6,     // b + (r2 * r2) * p45
  kFuseResult = 1u << 7,  // scale + scale * tmp
};
inline constexpr unsigned kFuseAll = 0xffu;
inline constexpr unsigned kFuseNone = 0u;

NLGC_TARGET_AVX2_FMA inline __m256d broadcast_bits(std::uint64_t bits) {
  return _mm256_set1_pd(std::bit_cast<double>(bits));
}

// The table row {T, H - k * 2^45} of k mod N, for the k in the low bits of ki.
NLGC_TARGET_AVX2_FMA inline __m128i table_row(std::uint64_t ki) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kTable + 2 * (ki & 127)));
}

// a * b + c, in one rounding if the pattern fuses this step, else in two.
template <unsigned Pattern, FuseStep Step>
NLGC_TARGET_AVX2_FMA inline __m256d mul_add(__m256d a, __m256d b, __m256d c) {
  if constexpr ((Pattern & Step) != 0) {
    return _mm256_fmadd_pd(a, b, c);
  } else {
    return _mm256_add_pd(_mm256_mul_pd(a, b), c);
  }
}

// The main path of the algorithm with an arbitrary fusing pattern: the platform's bits for
// 2^-54 <= |x| < 512, unspecified values (but no fault) elsewhere.
template <unsigned Pattern>
NLGC_TARGET_AVX2_FMA NLGC_VEXP_ALWAYS_INLINE inline __m256d exp4_main_pattern(__m256d x) {
  const __m256d shift = broadcast_bits(kShiftBits);

  // x = k ln2/N + r with |r| <= ln2/(2N): k lands in the low mantissa bits of kd0.
  const __m256d kd0 = mul_add<Pattern, kFuseKd>(x, broadcast_bits(kInvLn2NBits), shift);
  const __m256i ki = _mm256_castpd_si256(kd0);
  const __m256d kd = _mm256_sub_pd(kd0, shift);
  const __m256d r_hi = mul_add<Pattern, kFuseRHi>(kd, broadcast_bits(kNegLn2HiNBits), x);
  const __m256d r = mul_add<Pattern, kFuseRLo>(kd, broadcast_bits(kNegLn2LoNBits), r_hi);

  // 2^(k/N) = 2^floor(k/N) * H[k mod N]: the table row of k mod N, with floor(k/N) added to
  // the exponent field by adding k << 45 (52 mantissa bits - 7 index bits) to the row's bits.
  // The lanes' k go through memory, and the integer unit forms the row addresses: one store
  // and four 16-byte loads leave the vector units free for the arithmetic (the compiler would
  // otherwise extract the lanes with several vector instructions each). Two 4-wide gathers
  // are slower still.
  alignas(32) std::uint64_t lane_k[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_k), ki);
  __asm__("" : "+m"(lane_k));  // keeps the compiler from turning the loads into extracts
  // rows02 = {T, H} of lanes 0 and 2, rows13 those of lanes 1 and 3.
  const __m256i rows02 = _mm256_set_m128i(table_row(lane_k[2]), table_row(lane_k[0]));
  const __m256i rows13 = _mm256_set_m128i(table_row(lane_k[3]), table_row(lane_k[1]));
  const __m256d tail = _mm256_castsi256_pd(_mm256_unpacklo_epi64(rows02, rows13));
  const __m256i sbits =
      _mm256_add_epi64(_mm256_unpackhi_epi64(rows02, rows13), _mm256_slli_epi64(ki, 45));
  const __m256d scale = _mm256_castsi256_pd(sbits);

  // tmp ~ T + exp(r) - 1 = tail + r + r^2 (C2 + r C3) + r^4 (C4 + r C5), so that
  // scale + scale * tmp ~ 2^(k/N) exp(r) = exp(x).
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d c2 = broadcast_bits(kC2Bits), c3 = broadcast_bits(kC3Bits);
  const __m256d c4 = broadcast_bits(kC4Bits), c5 = broadcast_bits(kC5Bits);
  const __m256d p23 = mul_add<Pattern, kFuseP23>(r, c3, c2);
  const __m256d p45 = mul_add<Pattern, kFuseP45>(r, c5, c4);
  const __m256d b = mul_add<Pattern, kFuseB>(r2, p23, _mm256_add_pd(tail, r));
  const __m256d tmp = mul_add<Pattern, kFuseTmp>(_mm256_mul_pd(r2, r2), p45, b);
  return mul_add<Pattern, kFuseResult>(scale, tmp, scale);
}

// The whole algorithm with an arbitrary fusing pattern; exp4 below names the two real ones.
template <unsigned Pattern>
NLGC_TARGET_AVX2_FMA NLGC_VEXP_ALWAYS_INLINE inline __m256d exp4_pattern(__m256d x, int& special_lanes) {
  const __m256d main = exp4_main_pattern<Pattern>(x);

  // |x| by clearing the sign; NaN compares unordered and so lands among the special lanes.
  const __m256d abs_x = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  const __m256d tiny = _mm256_cmp_pd(abs_x, _mm256_set1_pd(kTinyBound), _CMP_LT_OQ);
  const __m256d special = _mm256_cmp_pd(abs_x, _mm256_set1_pd(kMainBound), _CMP_NLT_UQ);
  special_lanes = _mm256_movemask_pd(special);
  return _mm256_blendv_pd(main, _mm256_add_pd(_mm256_set1_pd(1.0), x), tiny);
}

}  // namespace detail

// exp of the four lanes of x, bit-identical to the platform's exp in every lane whose bit is
// clear in special_lanes (bit i for lane i); the other lanes hold unspecified values.
// Fused selects the platform's FMA build, !Fused its plain build.
template <bool Fused>
NLGC_TARGET_AVX2_FMA NLGC_VEXP_ALWAYS_INLINE inline __m256d exp4(__m256d x, int& special_lanes) {
  return detail::exp4_pattern<Fused ? detail::kFuseAll : detail::kFuseNone>(
      x, special_lanes);
}

// Replaces the special lanes of e = exp4(x, special_lanes) by the platform's exp of x. The
// scalar work runs out of line: on standardised data such lanes are rare, on ranked data absent.
NLGC_TARGET_AVX2_FMA inline __m256d exp4_fix_special(__m256d x, __m256d e, int special_lanes) {
  alignas(32) double in[4];
  alignas(32) double out[4];
  _mm256_store_pd(in, x);
  _mm256_store_pd(out, e);
  exp_lanes_scalar(in, out, special_lanes);
  return _mm256_load_pd(out);
}

// exp of all four lanes, each bit-identical to the platform's exp.
template <bool Fused>
NLGC_TARGET_AVX2_FMA NLGC_VEXP_ALWAYS_INLINE inline __m256d exp4_exact(__m256d x) {
  int special_lanes = 0;
  const __m256d e = exp4<Fused>(x, special_lanes);
  if (special_lanes != 0) [[unlikely]] return exp4_fix_special(x, e, special_lanes);
  return e;
}

// exp of count vectors at once, k[v] = exp(x[v]) in every lane, each bit-identical to the
// platform's exp, for arguments ordered lane by lane: x[0] <= x[v] <= x[count - 1] wherever
// the lane holds no NaN, and a NaN in some x[v] is in x[0] too. Then one test of the two
// outer vectors tells whether every lane lies on the main path, and on such vectors (nearly
// all of a kernel loop's) the per-lane range handling of exp4 is skipped. Otherwise every
// vector goes through exp4_exact.
template <bool Fused, int Count>
NLGC_TARGET_AVX2_FMA NLGC_VEXP_ALWAYS_INLINE inline void exp4_ordered(const __m256d* x, __m256d* k) {
  constexpr unsigned kPattern = Fused ? detail::kFuseAll : detail::kFuseNone;
  for (int v = 0; v < Count; ++v) k[v] = detail::exp4_main_pattern<kPattern>(x[v]);
  // The main path needs 2^-54 <= |x| < 512, and ordered comparisons fail on NaN. Positive
  // arguments, which kernel exponents never are, take the slow way.
  const __m256d above_low = _mm256_cmp_pd(x[0], _mm256_set1_pd(-detail::kMainBound),
                                          _CMP_GT_OQ);
  const __m256d below_high = _mm256_cmp_pd(
      x[Count - 1], _mm256_set1_pd(-detail::kTinyBound), _CMP_LE_OQ);
  if (_mm256_movemask_pd(_mm256_and_pd(above_low, below_high)) != 0xf) [[unlikely]] {
    for (int v = 0; v < Count; ++v) k[v] = exp4_exact<Fused>(x[v]);
  }
}

}  // namespace nlgc::vexp

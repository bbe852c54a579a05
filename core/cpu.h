// Internal to the core: the one probe of the CPU for the instruction sets that the pair loops
// and the vector exps use. A CPU may offer the instructions while the operating system does not
// save their registers, and then they fault: a set counts only when both hold.
//
// The probe runs once per process; every function is thread-safe. It sits below every layer of
// the core (vexp/ and kernels/ both ask it) and includes none of them.
#pragma once

#include <string>

namespace nlgc::cpu {

// Sets of instructions, as bits of a mask.
using Features = unsigned;
// AVX2 and FMA (CPUID), with the SSE and AVX register state saved by the operating system
// (XGETBV).
inline constexpr Features kAvx2Fma = 1u << 0;
// AVX-512 F, DQ, BW and VL with AVX2 and FMA (CPUID), with the opmask and all 512 bits of the
// 32 vector registers saved as well (XGETBV): the x86-64-v4 set.
inline constexpr Features kAvx512 = 1u << 1;

// The sets this process can run.
Features features_here();

// Whether it can run every set of `required` (true for none).
inline bool runs_here(Features required) { return (features_here() & required) == required; }

// The instruction sets' names as a compiler's target attribute spells them, comma-separated
// ("" for none): "avx2,fma", "avx512f,avx512dq,avx512bw,avx512vl".
std::string feature_names(Features features);

}  // namespace nlgc::cpu

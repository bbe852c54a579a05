// How the core runs its O(n^2) work: which instruction set the pair loops use and on how many
// threads. Every choice gives the same bits; the choice only changes the time.
//
// The path is resolved once per call of redun, at its entry, and never per pair. By default the
// core takes the fastest path that this CPU runs and as many threads as OpenMP offers (the
// affinity mask and OMP_NUM_THREADS). Tests and the benchmark force a path or a thread count
// and read back, from last_run, what the latest redun really used.
//
// Thread safety: the setters below are meant for tests and benchmarks and must not race with a
// running redun; the getters may be called from any thread.
#pragma once

#include "exp_select.h"

namespace nlgc {

enum class CodePath : int {
  Scalar,         // plain x86-64 code, one pair at a time; runs everywhere
  Avx2,           // AVX2 arithmetic on four pairs at once, the platform's exp lane by lane
  Avx2VectorExp,  // AVX2 arithmetic and the 4-wide exp on the exp path in force
                  // (current_exp_path(): the self-check's choice, the platform's exp if
                  // neither vector pattern matches)
};

inline constexpr CodePath kAllCodePaths[] = {CodePath::Scalar, CodePath::Avx2,
                                             CodePath::Avx2VectorExp};

// "scalar", "avx2", "avx2_vexp": usable in test names.
const char* code_path_name(CodePath path);

// Whether this CPU can run the path (AVX2 and FMA, with the operating system's support).
bool cpu_runs_code_path(CodePath path);

// The path in force: the fastest one this CPU runs unless set_code_path chose another.
CodePath current_code_path();

// Forces a path. Returns false, changing nothing, if this CPU cannot run it.
bool set_code_path(CodePath path);
void reset_code_path();

// Threads for the next runs; 0 or less means OpenMP's default. A build without OpenMP always
// uses one thread.
void set_threads(int threads);
int requested_threads();  // as set, 0 for the default

// Whether this build runs the pair loops on several threads (it was built with OpenMP).
bool built_with_threads();

// What the latest call of redun actually ran: its path, its exp and the largest team of
// threads that one of its parallel loops had.
struct RunTrace {
  CodePath path = CodePath::Scalar;
  ExpPath exp = ExpPath::Scalar;  // how the kernel values' exp was evaluated
  int threads = 0;  // 0 before the first run
};

RunTrace last_run();

}  // namespace nlgc

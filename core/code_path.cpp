// The code path and thread count in force, and the record of what the latest run used.
#include "code_path.h"

#include <atomic>
#include <mutex>

#include "run_trace.h"

namespace nlgc {
namespace {

constexpr int kNotForced = -1;
std::atomic<int> forced_path{kNotForced};
std::atomic<int> threads_requested{0};
std::mutex latest_mutex;
RunTrace latest;

bool cpu_has_avx2() {
  // __builtin_cpu_supports also checks that the operating system saves the AVX registers.
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

}  // namespace

const char* code_path_name(CodePath path) {
  switch (path) {
    case CodePath::Scalar: return "scalar";
    case CodePath::Avx2: return "avx2";
    case CodePath::Avx2VectorExp: return "avx2_vexp";
  }
  return "unknown";
}

bool cpu_runs_code_path(CodePath path) {
  return path == CodePath::Scalar || cpu_has_avx2();
}

CodePath current_code_path() {
  const int forced = forced_path.load();
  if (forced != kNotForced) return static_cast<CodePath>(forced);
  return cpu_has_avx2() ? CodePath::Avx2VectorExp : CodePath::Scalar;
}

bool set_code_path(CodePath path) {
  if (!cpu_runs_code_path(path)) return false;
  forced_path.store(static_cast<int>(path));
  return true;
}

void reset_code_path() { forced_path.store(kNotForced); }

void set_threads(int threads) { threads_requested.store(threads > 0 ? threads : 0); }

int requested_threads() { return threads_requested.load(); }

RunTrace last_run() {
  const std::lock_guard<std::mutex> lock(latest_mutex);
  return latest;
}

namespace detail {
void record_run(const RunTrace& trace) {
  const std::lock_guard<std::mutex> lock(latest_mutex);
  latest = trace;
}
}  // namespace detail

}  // namespace nlgc

// The run-time choice of the exp path: the self-check, and the forced path of tests.
#include "vexp/exp_select.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "cpu.h"
#include "vexp/exp_batch.h"

namespace nlgc::vexp {
namespace {

bool same_result(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;  // which NaN propagates is not ours
  // Comparing bits also separates -0.0 from +0.0, which == would treat as equal.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool matches(ExpBatchFn candidate, const std::vector<double>& args,
             const std::vector<double>& expected) {
  // A null candidate counts as a mismatch, so callers can pass one for a path the CPU cannot run.
  if (candidate == nullptr) return false;
  std::vector<double> got(args.size());
  candidate(args.data(), got.data(), args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!same_result(got[i], expected[i])) return false;
  }
  return true;
}

std::vector<double> platform_results(const std::vector<double>& args) {
  std::vector<double> expected(args.size());
  // The reference comes from the out-of-line scalar loop, so it is the exp of the running platform
  // and not a value folded at compile time.
  exp_batch_scalar(args.data(), expected.data(), args.size());
  return expected;
}

// -1: no path forced, else the forced ExpPath.
std::atomic<int> forced_path{-1};

}  // namespace

const char* exp_path_name(ExpPath path) {
  switch (path) {
    case ExpPath::Scalar:
      return "scalar";
    case ExpPath::Unfused:
      return "unfused";
    case ExpPath::Fused:
      return "fused";
  }
  // Reached only by a value cast from outside the enumerators.
  return "unknown";
}

bool cpu_runs_exp_path(ExpPath path) {
  return path == ExpPath::Scalar || cpu::runs_here(cpu::kAvx2Fma);
}

bool exp_candidate_matches(ExpBatchFn candidate) {
  const std::vector<double>& args = exp_check_arguments();
  return matches(candidate, args, platform_results(args));
}

ExpPath choose_exp_path(ExpBatchFn fused, ExpBatchFn unfused) {
  const std::vector<double>& args = exp_check_arguments();
  // Computed once and shared, so both candidates are judged against the same reference results.
  const std::vector<double> expected = platform_results(args);
  if (matches(fused, args, expected)) return ExpPath::Fused;
  if (matches(unfused, args, expected)) return ExpPath::Unfused;
  return ExpPath::Scalar;
}

ExpPath self_checked_exp_path() {
  // A function-local static: the check runs once, and concurrent first callers wait for it.
  static const ExpPath chosen = [] {
    // Asking about Fused settles both candidates, since the two vector paths have the same CPU
    // requirement.
    const bool vector = cpu_runs_exp_path(ExpPath::Fused);
    return choose_exp_path(vector ? exp_batch_fused : nullptr,
                           vector ? exp_batch_unfused : nullptr);
  }();
  return chosen;
}

ExpPath current_exp_path() {
  const int forced = forced_path.load(std::memory_order_acquire);
  // Scalar is 0, so >= 0 covers every forced path and leaves -1 for none. While a path is forced,
  // the self-check is not started from here.
  return forced >= 0 ? static_cast<ExpPath>(forced) : self_checked_exp_path();
}

bool set_exp_path(ExpPath path) {
  // Only the CPU's ability is tested, not whether the path matches the platform's bits, so a test
  // can force a pattern that the self-check would pass over.
  if (!cpu_runs_exp_path(path)) return false;
  forced_path.store(static_cast<int>(path), std::memory_order_release);
  return true;
}

void reset_exp_path() { forced_path.store(-1, std::memory_order_release); }

}  // namespace nlgc::vexp

// The list of implementations, the one CPU probe, the one switch that forces an
// implementation (read here and nowhere else), and the record of the latest run.
#include "kernels/implementation.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "vexp/exp8_select.h"
#include "vexp/exp_select.h"
#include "kernels/pair_kernels.h"

namespace nlgc::kernels {
namespace {

// Ties each id to its name and CPU features in one table that the name lookups scan, and keeps two
// pieces of process-wide state: the forced choice, an atomic int, and the latest run, under a
// mutex. Both ways of forcing, by environment and by call, go through runs_here before a choice is
// stored. implementation_in_force falls back to default_implementation when nothing is forced, and
// kernels_for turns the resulting id into a table of loops.
constexpr ImplementationInfo kList[] = {
    {Implementation::scalar, "scalar", ""},
    {Implementation::avx2, "avx2", "avx2,fma"},
    {Implementation::avx2_vexp_unfused, "avx2_vexp_unfused", "avx2,fma"},
    {Implementation::avx2_vexp_fused, "avx2_vexp_fused", "avx2,fma"},
    {Implementation::avx512_vexp_unfused, "avx512_vexp_unfused", "avx512f,avx512dq,avx512bw,avx512vl"},
    {Implementation::avx512_vexp_fused, "avx512_vexp_fused", "avx512f,avx512dq,avx512bw,avx512vl"},
};

// Probed on the first call and then remembered. Both features are needed because the four-lane
// loops are compiled for the target avx2,fma.
bool cpu_has_avx2() {
  // __builtin_cpu_supports also checks that the operating system saves the AVX registers.
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

// Lies outside the enum, whose values start at 0 for scalar.
constexpr int kNotForced = -1;

// The environment's choice, read once; then whatever force_implementation set.
std::atomic<int>& forced() {
  // The initializer runs once, at the first use of the switch, even if threads arrive together;
  // later changes to the environment have no effect.
  static std::atomic<int> choice = [] {
    const char* name = std::getenv("NLGC_IMPLEMENTATION");
    if (name == nullptr) return kNotForced;
    for (const ImplementationInfo& info : kList)
      if (std::strcmp(name, info.name) == 0 && runs_here(info.id))
        return static_cast<int>(info.id);
    return kNotForced;
  }();
  return choice;
}

// Keeps the implementation and thread count of one run together, so a reader never sees half of
// each.
std::mutex latest_mutex;
RunTrace latest;

}  // namespace

std::span<const ImplementationInfo> implementations() { return kList; }

// The match is exact, case included; on false the output argument keeps its old value.
bool implementation_named(std::string_view name, Implementation& implementation) {
  for (const ImplementationInfo& info : kList) {
    if (name == info.name) {
      implementation = info.id;
      return true;
    }
  }
  return false;
}

const char* implementation_name(Implementation implementation) {
  for (const ImplementationInfo& info : kList)
    if (info.id == implementation) return info.name;
  return "unknown";
}

// Each exp path has a single value, so at most one of the fused and unfused variants of a width
// runs in a process.
bool runs_here(Implementation implementation) {
  switch (implementation) {
    case Implementation::scalar: return true;
    case Implementation::avx2: return cpu_has_avx2();
    case Implementation::avx2_vexp_unfused:
      return cpu_has_avx2() && vexp::current_exp_path() == vexp::ExpPath::Unfused;
    case Implementation::avx2_vexp_fused:
      return cpu_has_avx2() && vexp::current_exp_path() == vexp::ExpPath::Fused;
    case Implementation::avx512_vexp_unfused:
      return vexp::self_checked_exp8_path() == vexp::ExpPath::Unfused;
    case Implementation::avx512_vexp_fused:
      return vexp::self_checked_exp8_path() == vexp::ExpPath::Fused;
  }
  // Reached only by a value that is no enumerator, which is refused.
  return false;
}

Implementation default_implementation() {
  if (!cpu_has_avx2()) return Implementation::scalar;
  switch (vexp::self_checked_exp8_path()) {
    case vexp::ExpPath::Fused: return Implementation::avx512_vexp_fused;
    case vexp::ExpPath::Unfused: return Implementation::avx512_vexp_unfused;
    // No 8-wide pattern matches, so the choice falls to the 4-wide exp: with Fused there, the
    // result is avx2_vexp_fused.
    case vexp::ExpPath::Scalar: break;
  }
  switch (vexp::current_exp_path()) {
    case vexp::ExpPath::Fused: return Implementation::avx2_vexp_fused;
    case vexp::ExpPath::Unfused: return Implementation::avx2_vexp_unfused;
    case vexp::ExpPath::Scalar: break;
  }
  return Implementation::avx2;
}

Implementation implementation_in_force() {
  // Loaded once, so the test and the cast see the same value.
  const int choice = forced().load();
  return choice == kNotForced ? default_implementation() : static_cast<Implementation>(choice);
}

bool force_implementation(Implementation implementation) {
  if (!runs_here(implementation)) return false;
  forced().store(static_cast<int>(implementation));
  return true;
}

// Returns to the default, not to the environment's choice, which is not read again.
void reset_implementation() { forced().store(kNotForced); }

RunTrace last_run() {
  const std::lock_guard<std::mutex> lock(latest_mutex);
  return latest;
}

void record_run(Implementation implementation, int threads) {
  const std::lock_guard<std::mutex> lock(latest_mutex);
  latest = {implementation, threads};
}

const PairKernels& kernels_for(Implementation implementation, const Layout& layout) {
  switch (implementation) {
    case Implementation::scalar: return scalar_kernels(layout);
    case Implementation::avx512_vexp_unfused:
    case Implementation::avx512_vexp_fused: return avx512_kernels(implementation, layout);
    // Takes avx2 and both 4-wide vexp variants; avx2_kernels tells them apart.
    default: return avx2_kernels(implementation, layout);
  }
}

}  // namespace nlgc::kernels

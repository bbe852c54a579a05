// The table of implementations, the one switch that forces an implementation (read here and
// nowhere else), and the record of the latest run.
#include "kernels/implementation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "kernels/pair_kernels.h"
#include "vexp/exp8_select.h"

namespace nlgc::kernels {
namespace {

using vexp::ExpPath;

// A row's position carries two meanings: it is the index that implementation_info uses for the id,
// and among the rows that run here the later one wins. The AVX-512 rows ask the 8-wide exp's own
// self-check, not the one the AVX2 rows follow.
constexpr ImplementationInfo kTable[] = {
    {Implementation::scalar, "scalar", 0, {}, &scalar_kernels},
    {Implementation::avx2, "avx2", cpu::kAvx2Fma, {}, &avx2_platform_exp_kernels},
    {Implementation::avx2_vexp_unfused, "avx2_vexp_unfused", cpu::kAvx2Fma,
     {&vexp::current_exp_path, ExpPath::Unfused}, &avx2_vexp_unfused_kernels},
    {Implementation::avx2_vexp_fused, "avx2_vexp_fused", cpu::kAvx2Fma,
     {&vexp::current_exp_path, ExpPath::Fused}, &avx2_vexp_fused_kernels},
    {Implementation::avx512_vexp_unfused, "avx512_vexp_unfused", cpu::kAvx512,
     {&vexp::self_checked_exp8_path, ExpPath::Unfused}, &avx512_vexp_unfused_kernels},
    {Implementation::avx512_vexp_fused, "avx512_vexp_fused", cpu::kAvx512,
     {&vexp::self_checked_exp8_path, ExpPath::Fused}, &avx512_vexp_fused_kernels},
};

// A row is found by its id.
constexpr bool rows_in_order() {
  for (int k = 0; k < static_cast<int>(std::size(kTable)); ++k)
    if (static_cast<int>(kTable[k].id) != k) return false;
  return true;
}
static_assert(rows_in_order(), "the rows of the table follow the order of Implementation");

// Ids index the table from 0, so -1 can't collide with one.
constexpr int kNotForced = -1;

// The environment's choice, read once; then whatever force_implementation set.
std::atomic<int>& forced() {
  // Initialised on the first call, even when that call comes from force_implementation, whose
  // store then replaces the environment's choice.
  static std::atomic<int> choice = [] {
    const char* name = std::getenv("NLGC_IMPLEMENTATION");
    Implementation id{};
    // The order matters: implementation_named fills id before runs_here reads it.
    if (name == nullptr || !implementation_named(name, id) || !runs_here(id)) return kNotForced;
    return static_cast<int>(id);
  }();
  return choice;
}

// One lock-free word (the implementation, then the threads), so that the child of a fork never
// finds it held by a thread it does not have.
std::atomic<std::uint64_t> latest{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

}  // namespace

std::span<const ImplementationInfo> implementations() { return kTable; }

const ImplementationInfo& implementation_info(Implementation implementation) {
  // The index is unchecked, so the argument must be a real enumerator; implementation_name does
  // check its range.
  return kTable[static_cast<int>(implementation)];
}

bool implementation_named(std::string_view name, Implementation& implementation) {
  for (const ImplementationInfo& info : kTable) {
    if (name == info.name) {
      // Written only on a match; an unknown name leaves the caller's value as it was.
      implementation = info.id;
      return true;
    }
  }
  return false;
}

const char* implementation_name(Implementation implementation) {
  const int index = static_cast<int>(implementation);
  return index >= 0 && index < static_cast<int>(std::size(kTable)) ? kTable[index].name
                                                                    : "unknown";
}

bool runs_here(const ImplementationInfo& implementation) {
  // The features first: a self-check runs only where its instructions do.
  if (!cpu::runs_here(implementation.cpu_features)) return false;
  const ExpPattern& exp = implementation.exp;
  // A self-check returns one pattern, so at most one of its two rows passes. If current_exp_path
  // gives Scalar, both avx2_vexp rows fail and avx2 remains.
  return exp.chosen == nullptr || exp.chosen() == exp.pattern;
}

bool runs_here(Implementation implementation) {
  return runs_here(implementation_info(implementation));
}

Implementation default_implementation() {
  Implementation best = Implementation::scalar;
  // No early exit, as later rows override. With kAvx2Fma alone and the Fused pattern, best goes
  // from scalar to avx2 to avx2_vexp_fused.
  for (const ImplementationInfo& info : kTable)
    if (runs_here(info)) best = info.id;
  return best;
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

// This drops a choice made by the environment too, which is not read again.
void reset_implementation() { forced().store(kNotForced); }

RunTrace last_run() {
  const std::uint64_t word = latest.load();
  // The initial word 0 decodes to scalar with 0 threads.
  return {static_cast<Implementation>(static_cast<std::uint32_t>(word >> 32)),
          static_cast<int>(static_cast<std::uint32_t>(word))};
}

void record_run(Implementation implementation, int threads) {
  // The casts to 32 bits keep a negative int from spreading its sign into the other half. For avx2
  // (1) on 4 threads the word is 0x100000004.
  latest.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(implementation)) << 32 |
               static_cast<std::uint32_t>(threads));
}

const PairKernels& kernels_for(Implementation implementation, const Layout& layout) {
  return implementation_info(implementation).kernels(layout);
}

}  // namespace nlgc::kernels

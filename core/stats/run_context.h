// Internal to the core: what one test runs on, handed down its pipeline as one value: the
// implementation of the pair loops (its row of kernels/implementation.h), the team of threads,
// the caller's cancel flag, and the tally of the largest team that one of its loops had. The
// entry point that owns the test records what ran from it (kernels::record_run); the loops
// themselves write nothing process-wide.
#pragma once

#include <atomic>
#include <functional>

#include "kernels/implementation.h"

namespace nlgc::kernels {
class ThreadTeam;
}  // namespace nlgc::kernels

namespace nlgc::stats {

// The largest team one of a test's loops had (0 before the first); loops running side by side
// (surrogates on a thread each) may raise it at once.
class TeamTally {
 public:
  void note(int threads) {
    for (int seen = most_.load(); threads > seen && !most_.compare_exchange_weak(seen, threads);) {
    }
  }
  int most() const { return most_.load(); }
  // The largest so far, the tally starting again from 0.
  int take() { return most_.exchange(0); }

 private:
  std::atomic<int> most_{0};
};

struct RunContext {
  const kernels::ImplementationInfo& implementation;
  kernels::ThreadTeam& team;
  const std::function<bool()>& cancel;  // asked between blocks; empty: never
  TeamTally& tally;

  // The same test on another team, asking another cancel flag (a surrogate on a thread of its
  // own).
  RunContext with(kernels::ThreadTeam& other, const std::function<bool()>& stop) const {
    return {implementation, other, stop, tally};
  }
};

}  // namespace nlgc::stats

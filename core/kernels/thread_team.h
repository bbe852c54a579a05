// Internal to the core: the threads of one call. A team is a handle onto the process's worker
// pool (thread_pool.h): making one starts no thread once the pool holds enough, and a job
// borrows idle workers for its blocks only, so calls on several threads at once share the
// workers.
//
// The team has as many of the requested threads as the system grants: when a thread cannot be
// created (a process or memory limit) it goes on with those the pool has, down to the calling
// thread alone. Which thread runs a block never changes a result: blocks write only their own
// entries.
//
// Thread safety: one team serves one caller at a time; for_each_block is not re-entrant.
#pragma once

#include <functional>

namespace nlgc::kernels {

// Threads a test may use by default: OMP_NUM_THREADS when it holds a positive count (its
// first entry), else the CPUs of the process's affinity mask.
int default_thread_count();

class ThreadTeam {
 public:
  // threads >= 1: the calling thread and up to threads - 1 workers of the pool.
  explicit ThreadTeam(int threads);

  int size() const { return size_; }

  // Runs body(b) for every b in [0, blocks), handed out one at a time in ascending order as
  // threads become free, on at most `most` threads (0: the team's size) and at most one per
  // block; the calling thread takes part, and a job with one thread runs on it alone, without
  // waking the pool. Between blocks the calling thread polls `cancel` (when given), and every
  // 10 ms while it waits for the workers' last blocks; once it returns true no further block
  // starts and the call returns false after the running ones end. Stores the number of threads that ran the job in `team` when given. body must not
  // throw.
  bool for_each_block(int blocks, const std::function<void(int)>& body,
                      const std::function<bool()>& cancel = {}, int* team = nullptr,
                      int most = 0);

 private:
  int size_ = 1;
};

}  // namespace nlgc::kernels

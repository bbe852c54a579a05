// Internal to the core: the threads of one test. A team is made at the start of a call and
// joined at its end; nothing is shared between calls, so tests on several threads at once do
// not meet here.
//
// The team starts as many of the requested threads as the system grants: when a thread cannot
// be created (a process or memory limit) the team goes on with those it has, down to the
// calling thread alone. Which thread runs a block never changes a result: blocks write only
// their own entries.
//
// Thread safety: one team serves one caller at a time; for_each_block is not re-entrant.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nlgc::kernels {

// Threads a test may use by default: OMP_NUM_THREADS when it holds a positive count (its
// first entry), else the CPUs of the process's affinity mask.
int default_thread_count();

class ThreadTeam {
 public:
  // threads >= 1: the calling thread and up to threads - 1 others.
  explicit ThreadTeam(int threads);
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs body(b) for every b in [0, blocks), handed out one at a time in ascending order as
  // threads become free; the calling thread takes part. Between blocks the calling thread
  // polls `cancel` (when given); once it returns true no further block starts and the call
  // returns false after the running ones end. Stores the team's size for this job (at
  // most one thread per block) in `team` when given. body must not throw.
  bool for_each_block(int blocks, const std::function<void(int)>& body,
                      const std::function<bool()>& cancel = {}, int* team = nullptr);

 private:
  void work();
  void run_blocks(bool poll);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;   // a new job, or the end
  std::condition_variable done_;   // a worker finished the job
  long generation_ = 0;            // counts the jobs
  bool stopping_ = false;
  int busy_ = 0;                   // workers still on the current job
  // The current job.
  const std::function<void(int)>* body_ = nullptr;
  const std::function<bool()>* cancel_ = nullptr;
  int blocks_ = 0;
  int next_ = 0;                   // the next block to hand out
  bool cancelled_ = false;
};

}  // namespace nlgc::kernels

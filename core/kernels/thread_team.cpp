/*
 * Fixes a team's size once, from the request and from what the shared pool can hold, then clamps
 * every job to that size and to its number of blocks. The scheduling, the polling of cancel and
 * the borrowing of workers all happen in pool_run.
 */
#include "kernels/thread_team.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "kernels/thread_pool.h"

namespace nlgc::kernels {

int default_thread_count() {
  if (const char* env = std::getenv("OMP_NUM_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(env, &end, 10);
    // strtol stops at the first non-digit, so "8,4" gives 8; text without a leading number leaves
    // end == env and falls through to the affinity mask.
    if (end != env && count > 0) return count > 4096 ? 4096 : static_cast<int>(count);
  }
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

ThreadTeam::ThreadTeam(int threads) {
  // The pool may hold more workers than this team asked for, hence the min: 4 threads with 10
  // pooled workers give 1 + min(3, 10) = 4.
  if (threads > 1) size_ = 1 + std::min(threads - 1, pool_workers(threads - 1));
}

bool ThreadTeam::for_each_block(int blocks, const std::function<void(int)>& body,
                                const std::function<bool()>& cancel, int* team, int most) {
  const int threads = std::min(most > 0 ? most : size_, size_);
  bool finished = true;
  const int helpers = pool_run(blocks, std::min(threads, blocks) - 1, body, cancel, finished);
  if (team != nullptr) *team = blocks > 0 ? 1 + helpers : 0;
  return finished;
}

}  // namespace nlgc::kernels

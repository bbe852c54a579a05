#include "kernels/thread_team.h"

#include <sched.h>

#include <cstdlib>
#include <system_error>

namespace nlgc::kernels {

int default_thread_count() {
  if (const char* env = std::getenv("OMP_NUM_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(env, &end, 10);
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
  if (threads <= 1) return;
  try {
    workers_.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // The system grants no more threads: go on with those that started.
  } catch (const std::bad_alloc&) {
  }
}

ThreadTeam::~ThreadTeam() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// Takes blocks until none is left or the job is cancelled. Only the calling thread polls.
void ThreadTeam::run_blocks(bool poll) {
  for (;;) {
    int block;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (cancelled_ || next_ >= blocks_) break;
      block = next_++;
    }
    (*body_)(block);
    if (poll && *cancel_ && (*cancel_)()) {
      const std::lock_guard<std::mutex> lock(mutex_);
      cancelled_ = true;
    }
  }
}

void ThreadTeam::work() {
  long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    run_blocks(false);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

bool ThreadTeam::for_each_block(int blocks, const std::function<void(int)>& body,
                                const std::function<bool()>& cancel, int* team) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    body_ = &body;
    cancel_ = &cancel;
    blocks_ = blocks;
    next_ = 0;
    cancelled_ = false;
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  if (!workers_.empty()) wake_.notify_all();
  run_blocks(true);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  if (team != nullptr) *team = blocks < size() ? blocks : size();
  return !cancelled_;
}

}  // namespace nlgc::kernels

#include "kernels/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "kernels/thread_team.h"

namespace nlgc::kernels {
namespace {

// How often a caller waiting for the workers at the end of a job asks its cancel flag.
constexpr std::chrono::milliseconds kCancelPollWhileWaiting{10};

// One call's blocks. Lives on the caller's stack; workers leave it under the pool's mutex
// before the caller may return.
struct Job {
  const std::function<void(int)>* body = nullptr;
  int blocks = 0;
  std::atomic<int> next{0};
  std::atomic<bool> cancelled{false};
  int helpers = 0;  // workers still on the job, under the pool's mutex
  std::condition_variable done;
};

struct Worker {
  std::condition_variable wake;
  Job* job = nullptr;    // set by the caller that borrows the worker, under the pool's mutex
  bool started = false;  // the worker has woken up to its job, under the pool's mutex
};

class Pool {
 public:
  Pool() : machine_(default_thread_count()) {}

  int grow(int wanted) {
    const std::lock_guard<std::mutex> lock(mutex_);
    while (static_cast<int>(workers_.size()) < wanted && !stopping_) {
      Worker* worker = nullptr;
      try {
        worker = new Worker;
        std::thread(&Pool::work, this, worker).detach();
      } catch (const std::system_error&) {
        delete worker;  // the system grants no more threads: go on with those that started
        break;
      } catch (const std::bad_alloc&) {
        delete worker;
        break;
      }
      workers_.push_back(worker);
      idle_.push_back(worker);
      ++live_;
    }
    return static_cast<int>(workers_.size());
  }

  int run(int blocks, int helpers, const std::function<void(int)>& body,
          const std::function<bool()>& cancel, bool& finished) {
    Job job;
    job.body = &body;
    job.blocks = blocks;
    std::vector<Worker*> borrowed;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++running_;
      const int room = std::max(machine_, helpers + 1) - running_;
      helpers = std::max(0, std::min({helpers, blocks - 1, static_cast<int>(idle_.size()), room}));
      job.helpers = helpers;
      running_ += helpers;
      borrowed.reserve(static_cast<std::size_t>(helpers));
      for (int h = 0; h < helpers; ++h) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->job = &job;
        worker->started = false;
        worker->wake.notify_one();
        borrowed.push_back(worker);
      }
    }
    take_blocks(job, &cancel, true);
    std::unique_lock<std::mutex> lock(mutex_);
    // A worker that has not woken up yet (its core busy with other work) is handed back rather
    // than waited for: there is nothing left for it to do.
    for (Worker* worker : borrowed) {
      if (worker->job != &job || worker->started) continue;
      worker->job = nullptr;
      --job.helpers;
      --running_;
      if (!stopping_) idle_.push_back(worker);
    }
    // Blocks still running may be long (a whole surrogate test each): the caller keeps
    // polling `cancel` while it waits, with the pool unlocked, so that bodies that watch what
    // it finds can stop early.
    const auto all_back = [&] { return job.helpers == 0; };
    if (cancel)
      while (!job.cancelled.load(std::memory_order_relaxed) &&
             !job.done.wait_for(lock, kCancelPollWhileWaiting, all_back)) {
        lock.unlock();
        const bool stop = cancel();
        lock.lock();
        if (stop) job.cancelled.store(true, std::memory_order_relaxed);
      }
    job.done.wait(lock, all_back);
    --running_;
    finished = !job.cancelled.load(std::memory_order_relaxed);
    return helpers;
  }

  // Ends every worker once its current block is done; calls from then on run on their own
  // thread.
  void stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    stop_blocks_.store(true, std::memory_order_relaxed);
    idle_.clear();
    for (Worker* worker : workers_) worker->wake.notify_one();
    exited_.wait(lock, [&] { return live_ == 0; });
  }

 private:
  // Only the caller polls `cancel`, before each block it takes: the workers may take every
  // block of a short job, and a poll after the caller's own blocks would then never happen. A
  // worker also leaves when the pool stops (the caller, still running, takes what it leaves).
  void take_blocks(Job& job, const std::function<bool()>* cancel, bool caller) {
    while (!job.cancelled.load(std::memory_order_relaxed) &&
           (caller || !stop_blocks_.load(std::memory_order_relaxed))) {
      if (caller && *cancel && (*cancel)()) {
        job.cancelled.store(true, std::memory_order_relaxed);
        break;
      }
      const int block = job.next.fetch_add(1, std::memory_order_relaxed);
      if (block >= job.blocks) break;
      (*job.body)(block);
    }
  }

  void work(Worker* self) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      self->wake.wait(lock, [&] { return self->job != nullptr || stopping_; });
      if (Job* job = self->job) {
        self->started = true;
        lock.unlock();
        take_blocks(*job, nullptr, false);
        lock.lock();
        self->job = nullptr;
        --running_;
        if (--job->helpers == 0) job->done.notify_one();
        if (!stopping_) idle_.push_back(self);
        continue;
      }
      --live_;
      exited_.notify_all();
      return;
    }
  }

  const int machine_;  // the default thread count when the pool started
  std::mutex mutex_;
  std::vector<Worker*> workers_;  // every worker started; a Worker outlives its thread
  std::vector<Worker*> idle_;
  int live_ = 0;                  // worker threads not yet ended
  int running_ = 0;               // callers inside run() and workers on a job
  bool stopping_ = false;
  std::atomic<bool> stop_blocks_{false};
  std::condition_variable exited_;
};

// The pool of this process, made on first use. Never destroyed: a call made while the
// program ends (from another thread, or from a destructor) finds it stopped, not gone. The
// child of a fork drops the parent's pool, whose threads it does not have.
std::atomic<Pool*> current{nullptr};

void stop_at_exit() {
  if (Pool* pool = current.load()) pool->stop();
}

void forget_in_child() { current.store(nullptr); }

Pool& pool() {
  Pool* pool = current.load(std::memory_order_acquire);
  if (pool != nullptr) return *pool;
  static const bool hooked = [] {
    pthread_atfork(nullptr, nullptr, forget_in_child);
    std::atexit(stop_at_exit);
    return true;
  }();
  (void)hooked;
  Pool* made = new Pool;
  if (!current.compare_exchange_strong(pool, made, std::memory_order_acq_rel)) {
    delete made;
    return *pool;
  }
  return *made;
}

}  // namespace

int pool_workers(int workers) { return workers > 0 ? pool().grow(workers) : 0; }

int pool_run(int blocks, int helpers, const std::function<void(int)>& body,
             const std::function<bool()>& cancel, bool& finished) {
  if (helpers <= 0 || blocks <= 1) {
    // No worker needed: the blocks run here, without touching the pool.
    finished = true;
    for (int b = 0;; ++b) {
      if (cancel && cancel()) {
        finished = false;
        break;
      }
      if (b >= blocks) break;
      body(b);
    }
    return 0;
  }
  return pool().run(blocks, helpers, body, cancel, finished);
}

}  // namespace nlgc::kernels

// What the threads cost a short test: the time of one test with the default threads against
// one thread, for N = 100, 300 and 1000, measured side by side in alternating batches; then a
// thousand short tests from 8 threads at once, with the most threads the process held.
//
//   nlgc_thread_overhead [--repeat R]
//
// Best of R batches (default 7) per row. The ratio should stay at or below 1.1 at N = 100 and
// at or below 1 from there on; the program prints it and fails only if a result's bits differ.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "api_timing.h"
#include "load_average.h"
#include "nlgc/testing.hpp"
#include "sample.h"

namespace {

// Threads of this process now, from /proc.
int threads_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

struct Batch {
  double seconds_per_test;
  nlgc::Result result;
  int team;
};

Batch run_batch(const nlgc_bench::Sample& sample, int threads, int calls) {
  nlgc::Options options;
  options.threads = threads;
  const std::vector<nlgc::Series> conditioning{sample.conditioning[0]};
  Batch b{};
  const auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < calls; ++c) b.result = nlgc::run_test(sample.x, sample.y, conditioning, options);
  b.seconds_per_test =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
  b.team = nlgc::testing::last_run().threads;
  return b;
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--repeat R]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 7;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--repeat" && a + 1 < argc) {
      repeat = std::atoi(argv[++a]);
    } else {
      return usage(argv[0]);
    }
  }
  if (repeat < 1) return usage(argv[0]);

  std::printf("one test (1 conditioning series, lag 1) with the default threads against one "
              "thread: %s; load average %s\n",
              nlgc::testing::implementation_in_force().c_str(),
              nlgc_bench::load_average().c_str());
  std::printf("best of %d alternating batches; ratio = default / one thread\n\n", repeat);
  std::printf("  %6s  %12s  %12s  %7s  %7s\n", "N", "1 thread ms", "default ms", "threads",
              "ratio");
  bool identical = true;
  for (const int N : {100, 300, 1000}) {
    const nlgc_bench::Sample sample = nlgc_bench::make_sample(N, 2);
    const int calls = N <= 100 ? 400 : N <= 300 ? 60 : 8;
    run_batch(sample, 0, calls);  // the pool starts, the caches warm
    Batch one{}, all{};
    for (int r = 0; r < repeat; ++r) {
      const Batch a = run_batch(sample, 1, calls);
      const Batch b = run_batch(sample, 0, calls);
      if (r == 0 || a.seconds_per_test < one.seconds_per_test) one = a;
      if (r == 0 || b.seconds_per_test < all.seconds_per_test) all = b;
    }
    const bool same = nlgc_bench::same_bits(one.result, all.result);
    identical = identical && same;
    std::printf("  %6d  %12.4f  %12.4f  %7d  %7.3f%s\n", N, 1e3 * one.seconds_per_test,
                1e3 * all.seconds_per_test, all.team,
                all.seconds_per_test / one.seconds_per_test, same ? "" : "  DIFFERENT BITS");
  }

  // A thousand tests of N = 100 (and then of N = 1000) from 8 threads at once, default threads.
  std::printf("\n8 threads at once, each its share of the tests, default threads per test:\n");
  for (const auto& [N, tests] : {std::pair{100, 1000}, std::pair{1000, 64}}) {
    const nlgc_bench::Sample sample = nlgc_bench::make_sample(N, 2);
    const std::vector<nlgc::Series> conditioning{sample.conditioning[0]};
    std::atomic<int> next{0};
    std::atomic<int> peak{threads_now()};
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done.load()) {
        const int now = threads_now();
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t)
      callers.emplace_back([&] {
        while (next.fetch_add(1) < tests) nlgc::run_test(sample.x, sample.y, conditioning);
      });
    for (std::thread& caller : callers) caller.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done.store(true);
    watcher.join();
    std::printf("  %4d tests of N = %4d: %.3f s, at most %d threads in the process "
                "(8 callers, the watcher and main among them)\n",
                tests, N, seconds, peak.load());
  }
  std::printf("\nevery test %s the same bits on one thread and on the default ones\n",
              identical ? "gives" : "does NOT give");
  return identical ? 0 : 1;
}

// The implementations and thread counts that a test really runs, the team when the system
// refuses threads, and cancellation.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bit_equal.h"
#include "cpu.h"
#include "implementations.h"
#include "nlgc/nlgc.hpp"
#include "kernels/thread_team.h"

namespace nlgc_test {
namespace {

using nlgc::kernels::Implementation;

struct Data {
  std::vector<double> x, y, q, u;
};

Data some_data(int N) {
  std::mt19937_64 engine(42);
  std::normal_distribution<double> normal;
  Data d;
  for (int t = 0; t < N; ++t) {
    d.x.push_back(normal(engine));
    d.y.push_back(0.4 * (t > 0 ? d.x[t - 1] : 0.0) + normal(engine));
    d.q.push_back(normal(engine));
    d.u.push_back(normal(engine));
  }
  return d;
}

void expect_same(const nlgc::Result& expected, const nlgc::Result& actual) {
  EXPECT_EQ(expected.n, actual.n);
  EXPECT_BITS(expected.T2, actual.T2);
  EXPECT_BITS(expected.T2_z, actual.T2_z);
  EXPECT_BITS(expected.p_T2, actual.p_T2);
  EXPECT_BITS(expected.HJ, actual.HJ);
  EXPECT_BITS(expected.HJ_z, actual.HJ_z);
  EXPECT_BITS(expected.p_HJ, actual.p_HJ);
}

TEST(Implementations, ListedSlowestFirstWithTheirNames) {
  const auto list = nlgc::kernels::implementations();
  ASSERT_EQ(6u, list.size());
  const char* names[] = {"scalar",          "avx2",
                         "avx2_vexp_unfused", "avx2_vexp_fused",
                         "avx512_vexp_unfused", "avx512_vexp_fused"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_STREQ(names[i], list[i].name);
    EXPECT_STREQ(names[i], nlgc::kernels::implementation_name(list[i].id));
  }
  EXPECT_TRUE(nlgc::kernels::runs_here(Implementation::scalar));
  // The two vector-exp patterns exclude each other: the platform's exp has one build.
  EXPECT_FALSE(nlgc::kernels::runs_here(Implementation::avx2_vexp_fused) &&
               nlgc::kernels::runs_here(Implementation::avx2_vexp_unfused));
  EXPECT_FALSE(nlgc::kernels::runs_here(Implementation::avx512_vexp_fused) &&
               nlgc::kernels::runs_here(Implementation::avx512_vexp_unfused));
}

// The core's own CPUID and XGETBV probe against the compiler's run-time library, which reads
// the same bits by code of its own (and also demands that the operating system saves the
// registers of a set).
TEST(Implementations, CpuProbeAgreesWithTheCompilersRuntime) {
  __builtin_cpu_init();
  const bool avx2_fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const bool avx512 = avx2_fma && __builtin_cpu_supports("avx512f") &&
                      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl");
  EXPECT_EQ(avx2_fma, nlgc::cpu::runs_here(nlgc::cpu::kAvx2Fma));
  EXPECT_EQ(avx512, nlgc::cpu::runs_here(nlgc::cpu::kAvx512));
  EXPECT_TRUE(nlgc::cpu::runs_here(0));
  // A row runs only where the CPU has its sets.
  for (const auto& info : nlgc::kernels::implementations()) {
    if (!nlgc::kernels::runs_here(info.id)) continue;
    EXPECT_TRUE(nlgc::cpu::runs_here(info.cpu_features)) << info.name;
  }
}

// Without a choice the library takes the fastest implementation that runs here.
TEST(Implementations, DefaultIsTheFastestThatRunsHere) {
  Implementation fastest = Implementation::scalar;
  for (const auto& info : nlgc::kernels::implementations())
    if (nlgc::kernels::runs_here(info.id)) fastest = info.id;
  EXPECT_EQ(fastest, nlgc::kernels::default_implementation());
}

// NLGC_IMPLEMENTATION forces an implementation from the first test on; a name that is
// unknown or does not run here is ignored. (CTest runs this once more with the variable set.)
TEST(Implementations, EnvironmentChoiceIsInForce) {
  Implementation expected = nlgc::kernels::default_implementation();
  if (const char* name = std::getenv("NLGC_IMPLEMENTATION"))
    for (const auto& info : nlgc::kernels::implementations())
      if (std::strcmp(name, info.name) == 0 && nlgc::kernels::runs_here(info.id)) expected = info.id;
  EXPECT_EQ(expected, nlgc::kernels::implementation_in_force());
  const Data d = some_data(40);
  nlgc::run_test(d.x, d.y, {d.q});
  EXPECT_EQ(expected, nlgc::kernels::last_run().implementation);
}

TEST(Implementations, ForcingOneThatDoesNotRunChangesNothing) {
  const Implementation before = nlgc::kernels::implementation_in_force();
  for (const auto& info : nlgc::kernels::implementations()) {
    if (nlgc::kernels::runs_here(info.id)) continue;
    EXPECT_FALSE(nlgc::kernels::force_implementation(info.id)) << info.name;
    EXPECT_EQ(before, nlgc::kernels::implementation_in_force()) << info.name;
  }
}

// n = 518: every loop has more blocks than 8 threads and work worth waking each of them, the
// last block short, and padding in the last vector. The fixed lag-1 shapes and a run-time one.
TEST(Implementations, ForcedOneAndThreadCountAreTheOnesThatRun) {
  const Data d = some_data(520);
  for (const auto& info : implementations_here()) {
    const ForcedImplementation forced(info.id);
    EXPECT_EQ(info.id, nlgc::kernels::implementation_in_force());
    for (const int threads : kThreadCounts) {
      for (const int lag : {1, 2}) {
        SCOPED_TRACE(std::string(info.name) + ", " + std::to_string(threads) + " threads, lag " +
                     std::to_string(lag));
        nlgc::Options options;
        options.threads = threads;
        options.lags.cause = lag;
        nlgc::run_test(d.x, d.y, {d.q, d.u}, options);
        EXPECT_EQ(info.id, nlgc::kernels::last_run().implementation);
        EXPECT_EQ(threads, nlgc::kernels::last_run().threads);
        nlgc::run_both_directions(d.x, d.y, std::vector<nlgc::Series>{d.q}, options);
        EXPECT_EQ(info.id, nlgc::kernels::last_run().implementation);
        EXPECT_EQ(threads, nlgc::kernels::last_run().threads);
      }
    }
  }
}

// The record of a test is the largest team one of its loops had, the loop over the surrogates
// among them: N = 100 keeps every kernel sum on one thread, while at least as many surrogates
// as threads run side by side on the whole team, and fewer one after another on it.
TEST(Implementations, RecordedTeamIsTheLargestOfTheTestsLoops) {
  const Data d = some_data(100);
  struct Case {
    const char* what;
    int surrogates;
    bool observed;  // run_test (the observed run, then its surrogates), else surrogate_statistics
    int recorded;
  };
  const Case cases[] = {
      {"the observed run alone", 0, true, 1},
      {"8 surrogates after the observed run", 8, true, 4},
      {"8 surrogates alone", 8, false, 4},
      {"2 surrogates alone, one after the other", 2, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nlgc::Options options;
    options.threads = 4;
    options.permutation.surrogates = c.surrogates;
    if (c.observed)
      nlgc::run_test(d.x, d.y, {d.q}, options);
    else
      nlgc::surrogate_statistics(d.x, d.y, {d.q}, options, 0, c.surrogates);
    EXPECT_EQ(c.recorded, nlgc::kernels::last_run().threads);
    EXPECT_EQ(nlgc::kernels::implementation_in_force(), nlgc::kernels::last_run().implementation);
  }
}

// ---- the team when threads are refused ---------------------------------------------------

// Runs `body` in a child process and returns its exit status; what the child writes to
// standard error lands in `output`.
int in_child(const std::function<int()>& body, std::string& output) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    dup2(pipe_ends[1], STDERR_FILENO);
    int code = 3;
    try {
      code = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "exception: %s\n", e.what());
    }
    std::fflush(stderr);
    _exit(code);
  }
  close(pipe_ends[1]);
  char buffer[512];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kCannotLimit = 77;

// At most `processes` processes and threads for the user of this process. Root is not bound
// by the limit, so the child first becomes an unprivileged user (nobody), who then owns this
// process alone.
bool limit_processes(rlim_t processes) {
  const rlimit limit{processes, processes};
  if (setrlimit(RLIMIT_NPROC, &limit) != 0) return false;
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
  return true;
}

TEST(ThreadTeam, SurvivesRefusedThreadsWithTheSerialBits) {
  const Data d = some_data(300);
  nlgc::Options options;
  options.threads = 1;
  const nlgc::Result serial = nlgc::run_test(d.x, d.y, {d.q}, options);
  // 1: no thread at all beside the caller. 3: two more, then refused (only as root: another
  // user's own processes count against the limit too).
  for (const rlim_t processes : {rlim_t{1}, rlim_t{3}}) {
    if (processes > 1 && geteuid() != 0) continue;
    SCOPED_TRACE("at most " + std::to_string(processes) + " processes");
    std::string output;
    const int status = in_child(
        [&] {
          if (!limit_processes(processes)) return kCannotLimit;
          nlgc::kernels::ThreadTeam team(8);
          if (team.size() < 1 || team.size() > static_cast<int>(processes)) {
            std::fprintf(stderr, "a team of %d threads\n", team.size());
            return 1;
          }
          nlgc::Options eight = options;
          eight.threads = 8;
          const nlgc::Result r = nlgc::run_test(d.x, d.y, {d.q}, eight);
          const int ran = nlgc::kernels::last_run().threads;
          if (ran < 1 || ran > static_cast<int>(processes)) {
            std::fprintf(stderr, "the test ran on %d threads\n", ran);
            return 1;
          }
          const double expected[] = {serial.T2, serial.T2_z, serial.p_T2,
                                     serial.HJ, serial.HJ_z, serial.p_HJ};
          const double actual[] = {r.T2, r.T2_z, r.p_T2, r.HJ, r.HJ_z, r.p_HJ};
          for (int i = 0; i < 6; ++i)
            if (!same_bits(expected[i], actual[i])) {
              std::fprintf(stderr, "field %d: %s, serially %s\n", i, describe(actual[i]).c_str(),
                           describe(expected[i]).c_str());
              return 1;
            }
          return 0;
        },
        output);
    if (status == kCannotLimit) GTEST_SKIP() << "this process cannot limit its threads";
    EXPECT_EQ(0, status) << output;
  }
}

TEST(ThreadTeam, RunsEveryBlockOnce) {
  for (const int size : {1, 3, 8}) {
    nlgc::kernels::ThreadTeam team(size);
    EXPECT_EQ(size, team.size());
    for (const int blocks : {0, 1, 5, 1000}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(blocks));
      int used = 0;
      EXPECT_TRUE(team.for_each_block(blocks, [&](int b) { runs[b]++; }, {}, &used));
      for (int b = 0; b < blocks; ++b) EXPECT_EQ(1, runs[b].load()) << "block " << b;
      EXPECT_EQ(std::min(blocks, size), used);
    }
  }
}

// ---- the process's pool of workers -------------------------------------------------------

int threads_in_process() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  int threads = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atoi(line + 8);
  std::fclose(status);
  return threads;
}

bool same_statistics(const nlgc::Result& a, const nlgc::Result& b) {
  return same_bits(a.T2, b.T2) && same_bits(a.T2_z, b.T2_z) && same_bits(a.HJ, b.HJ) &&
         same_bits(a.HJ_z, b.HJ_z);
}

// A short series runs on the calling thread alone whatever the team, a long one on all of it,
// with the bits of one thread either way.
TEST(ThreadPool, ShortSeriesStayOnTheCallingThread) {
  for (const auto& [N, team] : {std::pair{100, 1}, std::pair{1000, 8}}) {
    SCOPED_TRACE("N = " + std::to_string(N));
    const Data d = some_data(N);
    nlgc::Options options;
    options.threads = 8;
    const nlgc::Result r = nlgc::run_test(d.x, d.y, {d.q}, options);
    EXPECT_EQ(team, nlgc::kernels::last_run().threads);
    options.threads = 1;
    expect_same(nlgc::run_test(d.x, d.y, {d.q}, options), r);
  }
}

// Tests from 8 threads at once share the pool: the process never holds more threads than the
// callers and the pool that one such test started (a team per call would add 7 per caller).
TEST(ThreadPool, ConcurrentCallersShareTheWorkers) {
  const Data d = some_data(400);
  nlgc::Options options;
  options.threads = 8;
  const nlgc::Result expected = nlgc::run_test(d.x, d.y, {d.q}, options);
  const int before = threads_in_process();
  ASSERT_GT(before, 0);
  std::atomic<int> peak{before}, differ{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t)
    callers.emplace_back([&] {
      for (int call = 0; call < 20; ++call) {
        if (!same_statistics(expected, nlgc::run_test(d.x, d.y, {d.q}, options))) ++differ;
        const int now = threads_in_process();
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
      }
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(0, differ.load());
  EXPECT_LE(peak.load(), before + 8);
}

// The child of a fork has none of the parent's workers: it starts a pool of its own, gets the
// same bits, and ends through exit, which stops that pool. Then the parent forks while another
// of its threads keeps its workers busy, as a process pool forking from a threaded program
// does; those children end through _exit, since the memory of the thread they do not have
// would otherwise count as leaked under the leak checker.
TEST(ThreadPool, ForkedChildStartsItsOwnWorkers) {
  const Data d = some_data(400);
  nlgc::Options options;
  options.threads = 4;
  const nlgc::Result parent = nlgc::run_test(d.x, d.y, {d.q}, options);
  const auto fork_a_test = [&](bool through_exit) {
    std::string output;
    const int status = in_child(
        [&]() -> int {
          alarm(120);  // a hang ends the child with SIGALRM
          const nlgc::Result r = nlgc::run_test(d.x, d.y, {d.q}, options);
          int code = 0;
          if (nlgc::kernels::last_run().threads != 4) {
            std::fprintf(stderr, "the child's test ran on %d threads\n",
                         nlgc::kernels::last_run().threads);
            code = 1;
          }
          if (!same_statistics(parent, r)) {
            std::fprintf(stderr, "the child's statistics differ from the parent's\n");
            code = 1;
          }
          std::fflush(stderr);
          if (through_exit) std::exit(code);
          return code;
        },
        output);
    EXPECT_EQ(0, status) << (status == 128 + SIGALRM ? "the child hung for 120 s\n" : "")
                         << output;
  };
  fork_a_test(true);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator keeps its locks across a fork: a child forked while the busy
  // thread allocates waits on them forever.
  GTEST_SKIP() << "forks from a busy process are not tested under AddressSanitizer";
#endif
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    while (!stop.load()) nlgc::run_test(d.x, d.y, {d.q}, options);
  });
  for (int child = 0; child < 4; ++child) fork_a_test(false);
  stop.store(true);
  busy.join();
}

// ---- cancellation ------------------------------------------------------------------------

void expect_cancelled(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "not cancelled";
  } catch (const nlgc::Error& e) {
    EXPECT_EQ(nlgc::ErrorCode::cancelled, e.code());
    EXPECT_STREQ("the test was cancelled", e.what());
  }
}

// The calling thread polls between the blocks it takes itself, so the number of polls in a
// run is fixed on one thread only; on more, the first poll cancels.
TEST(Cancel, StopsTheTestWithItsError) {
  const Data d = some_data(300);
  for (const int threads : kThreadCounts) {
    for (const int after : {1, 3, 40}) {  // the poll that answers yes (n = 300: 57 polls)
      if (threads > 1 && after > 1) continue;
      SCOPED_TRACE(std::to_string(threads) + " threads, cancelled at poll " + std::to_string(after));
      int polls = 0;
      bool elsewhere = false;
      const std::thread::id caller = std::this_thread::get_id();
      nlgc::Options options;
      options.threads = threads;
      options.cancel = [&] {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        return ++polls >= after;
      };
      expect_cancelled([&] { nlgc::run_test(d.x, d.y, {d.q}, options); });
      EXPECT_EQ(after, polls);  // nothing polls once the answer was yes
      polls = 0;
      expect_cancelled([&] {
        nlgc::run_both_directions(d.x, d.y, std::vector<nlgc::Series>{d.q}, options);
      });
      EXPECT_FALSE(elsewhere) << "polled on another thread than the caller's";
    }
  }
}

TEST(Cancel, CheckThatNeverFiresChangesNoBit) {
  const Data d = some_data(300);
  nlgc::Options options;
  options.threads = 3;
  const nlgc::Result plain = nlgc::run_test(d.x, d.y, {d.q}, options);
  int polls = 0;
  options.cancel = [&] { return ++polls < 0; };
  expect_same(plain, nlgc::run_test(d.x, d.y, {d.q}, options));
  EXPECT_GT(polls, 0);
}

}  // namespace
}  // namespace nlgc_test

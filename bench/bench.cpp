// Times the shipped programs against the literal reference behind the same driver, on the same
// generated series, in one run, and prints the ratios.
//
//   nlgc_bench [--large] [--sizes N,N,...] [--repeat R]
//
// For every N (default 1000, 3000, 5000; --large adds 15000) and both programs it runs, as
// separate processes in a scratch folder:
//   the reference program once (it is serial and slow);
//   the shipped program forced onto AVX2 with the platform's exp (NLGC_IMPLEMENTATION=avx2)
//   and as shipped (the vector exp), each on 1 thread and on all threads (OMP_NUM_THREADS),
//   best of R runs (default 1).
// Every production result file must equal the reference's byte for byte; the benchmark says
// so and fails otherwise. --large also runs one test of N = 50000 (lag 1, one conditioning
// series: beyond the programs' capacity) through the library, on 1 thread and on all, and
// checks that both give the same bits.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "api_timing.h"
#include "load_average.h"
#include "nlgc/testing.hpp"
#include "sample.h"

namespace fs = std::filesystem;

namespace {

struct Program {
  const char* name;
  int conditioning;  // 1: X, Y, Q; 2: X, Y, Q, U
  const char* reference;
  const char* shipped;
};

const Program kPrograms[] = {
    {"nlgc", 1, NLGC_REFERENCE_BIN, NLGC_BIN},
    {"nlgc_4vars", 2, NLGC_4VARS_REFERENCE_BIN, NLGC_4VARS_BIN},
};

// The implementation a shipped program is forced onto (NLGC_IMPLEMENTATION), or none: as shipped.
constexpr const char* kPlatformExp = "avx2";
constexpr const char* kAsShipped = nullptr;

// Threads a program runs on by default: OMP_NUM_THREADS, else the affinity mask.
int all_threads() {
  if (const char* text = std::getenv("OMP_NUM_THREADS")) {
    const int t = std::atoi(text);
    if (t > 0) return t;
  }
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return 1;
}

// Exponentials of a whole program run (four test runs of n = N - 1 observations). The
// production core sharpens all coordinates of a point in one pass (n^2 per run); the
// reference asks for every coordinate of every group apart (12 or 16 n^2). Both passes add
// 8 n (n - 1).
double production_exps(int N) { return 4.0 * nlgc_bench::kernel_values(N - 1); }

double reference_exps(int N, int conditioning) {
  const double n = N - 1;
  const double sharpening = conditioning == 1 ? 12.0 : 16.0;
  return 4.0 * (sharpening * n * n + 8.0 * n * (n - 1.0));
}

// The benchmark's series, as files the programs' dialogue names.
void write_series(const fs::path& dir, int N) {
  const nlgc_bench::Sample sample = nlgc_bench::make_sample(N);
  const std::pair<const char*, const std::vector<double>*> files[] = {
      {"x.dat", &sample.x},
      {"y.dat", &sample.y},
      {"q.dat", &sample.conditioning[0]},
      {"u.dat", &sample.conditioning[1]}};
  for (const auto& [name, values] : files) {
    std::FILE* f = std::fopen((dir / name).c_str(), "w");
    for (double v : *values) std::fprintf(f, "%.17g\n", v);
    std::fclose(f);
  }
}

// A folder of its own for one program variant: the series files as links, the answers to the
// dialogue, and room for its result file x_y.out.
fs::path variant_dir(const fs::path& series_dir, const std::string& name, int conditioning) {
  const fs::path dir = series_dir / name;
  fs::create_directories(dir);
  for (const char* file : {"x.dat", "y.dat", "q.dat", "u.dat"})
    if (!fs::exists(dir / file)) fs::create_symlink(fs::path("..") / file, dir / file);
  std::ofstream(dir / "answers") << (conditioning == 1 ? "x.dat\ny.dat\nq.dat\n"
                                                       : "x.dat\ny.dat\nq.dat\nu.dat\n");
  return dir;
}

// Wall time of one run of the program in dir, with its dialogue from dir/answers, forced onto
// `implementation` (nullptr: as shipped); its console output goes to dir/console. Exits the
// benchmark if the program fails.
double run_once(const char* binary, const char* implementation, const fs::path& dir,
                int threads) {
  std::fflush(stdout);  // or the child inherits, and later prints, what is still buffered
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !std::freopen("answers", "r", stdin) ||
        !std::freopen("console", "w", stdout) || dup2(fileno(stdout), 2) < 0)
      _exit(127);
    setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    if (implementation != nullptr)
      setenv("NLGC_IMPLEMENTATION", implementation, 1);
    else
      unsetenv("NLGC_IMPLEMENTATION");
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed in %s (status %d)\n", binary, dir.c_str(), status);
    std::exit(1);
  }
  return seconds;
}

double best_of(int repeat, const char* binary, const char* implementation, const fs::path& dir,
               int threads) {
  double best = run_once(binary, implementation, dir, threads);
  for (int r = 1; r < repeat; ++r)
    best = std::min(best, run_once(binary, implementation, dir, threads));
  return best;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Timing {
  double one = 0;  // seconds on 1 thread
  double all = 0;  // seconds on all threads
};

struct Row {
  int N;
  const Program* program;
  double reference;
  Timing platform, vector;
};

// One test of N = 50000 through the library, on 1 thread and on all: seconds, rate per core,
// speed-up and efficiency, the rate set against nlgc's at the largest N of the program runs;
// false if the two give different bits.
bool run_large_test(const std::vector<Row>& rows, int threads) {
  constexpr int N = 50000;
  const nlgc_bench::Sample sample = nlgc_bench::make_sample(N);
  const nlgc_bench::Configuration c{"lag 1, 1 conditioning", 1, {}};
  std::printf("N = %d through the library: one test, lag 1, 1 conditioning series (n = %d)\n",
              N, N - 1);
  const nlgc_bench::Timed one = nlgc_bench::time_test(sample, c, 1, 1);
  const nlgc_bench::Timed all = nlgc_bench::time_test(sample, c, threads, 1);
  const double values = nlgc_bench::kernel_values(one.result.n);
  const double rate_one = values / one.seconds / 1e9;
  std::printf("  %-10s %-24s %9.3f %10s %12.3f\n", "library", "vector exp, 1 thread",
              one.seconds, "-", rate_one);
  const double speedup = one.seconds / all.seconds;
  std::printf("  %-10s %-24s %9.3f %10s %12.3f %9.2fx %9.0f%%\n", "library",
              ("vector exp, " + std::to_string(all.threads) + " threads").c_str(), all.seconds,
              "-", values / all.seconds / all.threads / 1e9, speedup,
              100.0 * speedup / all.threads);
  const Row* largest = nullptr;
  for (const Row& r : rows)
    if (r.program == &kPrograms[0] && (largest == nullptr || r.N > largest->N)) largest = &r;
  if (largest != nullptr)
    std::printf("  %-10s rate on 1 thread vs nlgc's at N = %d: %.2fx\n", "library", largest->N,
                rate_one / (production_exps(largest->N) / largest->vector.one / 1e9));
  const bool same = nlgc_bench::same_bits(one.result, all.result);
  std::printf("  %-10s 1 thread and %d threads give %s bits\n\n", "library", all.threads,
              same ? "the same" : "DIFFERENT");
  return same;
}

void print_row(const Row& r, int threads) {
  const double exps = production_exps(r.N);
  const auto line = [&](const char* what, double seconds, int t) {
    std::printf("  %-10s %-24s %9.3f %9.1fx %12.3f", r.program->name, what, seconds,
                r.reference / seconds, exps / seconds / t / 1e9);
  };
  std::printf("  %-10s %-24s %9.3f %10s %12.3f\n", r.program->name, "reference, 1 thread",
              r.reference, "1.0x",
              reference_exps(r.N, r.program->conditioning) / r.reference / 1e9);
  const std::pair<const char*, const Timing*> paths[] = {{"platform exp", &r.platform},
                                                         {"vector exp", &r.vector}};
  for (const auto& [name, t] : paths) {
    line((std::string(name) + ", 1 thread").c_str(), t->one, 1);
    std::printf("\n");
    line((std::string(name) + ", " + std::to_string(threads) + " threads").c_str(), t->all,
         threads);
    const double speedup = t->one / t->all;
    std::printf(" %9.2fx %9.0f%%\n", speedup, 100.0 * speedup / threads);
  }
  std::printf("  %-10s vector exp / platform exp on 1 thread: %.2fx faster\n\n",
              r.program->name, r.platform.one / r.vector.one);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 3000, 5000};
  int repeat = 1;
  bool large = false;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--large") {
      sizes.push_back(15000);
      large = true;
    } else if (arg == "--sizes" && a + 1 < argc) {
      sizes.clear();
      std::stringstream list(argv[++a]);
      for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::stoi(item));
    } else if (arg == "--repeat" && a + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++a]));
    } else {
      std::fprintf(stderr, "usage: %s [--large] [--sizes N,N,...] [--repeat R]\n", argv[0]);
      return 2;
    }
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  const int threads = all_threads();
  char scratch_name[] = "/tmp/nlgc_bench.XXXXXX";
  if (mkdtemp(scratch_name) == nullptr) return 1;
  const fs::path scratch = scratch_name;

  std::printf("nlgc benchmark: %d threads available; %s, flags%s -ffp-contract=off "
              "-fno-fast-math (AVX2 chosen at run time)\n",
              threads, NLGC_CXX_COMPILER, NLGC_CXX_FLAGS);
  std::printf("as shipped: %s; platform exp: NLGC_IMPLEMENTATION=%s%s; load average %s\n",
              nlgc::testing::implementation_in_force().c_str(),
              kPlatformExp,
              nlgc::testing::runs_here("avx2") ? "" : " (no AVX2 here: ignored)",
              nlgc_bench::load_average().c_str());
  const char* wait_policy = std::getenv("OMP_WAIT_POLICY");
  std::printf("reference timed once per N; production runs best of %d; OMP_WAIT_POLICY=%s\n\n",
              repeat, wait_policy ? wait_policy : "(unset)");
  std::printf("  %-10s %-24s %9s %10s %12s %10s %10s\n", "program", "core", "seconds",
              "vs ref", "1e9 exp/s/c", "speed-up", "efficiency");

  std::vector<Row> rows;
  bool identical = true;
  for (const int N : sizes) {
    const fs::path dir = scratch / std::to_string(N);
    fs::create_directories(dir);
    write_series(dir, N);
    std::printf("N = %d (4 runs of n = %d observations)\n", N, N - 1);
    for (const Program& p : kPrograms) {
      Row r{N, &p, 0, {}, {}};
      const std::string base = p.name;
      const fs::path ref_dir = variant_dir(dir, base + "_reference", p.conditioning);
      r.reference = run_once(p.reference, kAsShipped, ref_dir, 1);
      const std::string expected = contents(ref_dir / "x_y.out");

      const auto timed = [&](const char* implementation, const std::string& name, Timing& t) {
        const fs::path one = variant_dir(dir, base + "_" + name + "_1", p.conditioning);
        const fs::path all = variant_dir(dir, base + "_" + name + "_all", p.conditioning);
        t.one = best_of(repeat, p.shipped, implementation, one, 1);
        t.all = best_of(repeat, p.shipped, implementation, all, threads);
        for (const fs::path& d : {one, all}) {
          if (contents(d / "x_y.out") != expected) {
            identical = false;
            std::printf("  RESULT FILE DIFFERS: %s\n", (d / "x_y.out").c_str());
          }
        }
      };
      timed(kPlatformExp, "platform_exp", r.platform);
      timed(kAsShipped, "vector_exp", r.vector);
      print_row(r, threads);
      std::fflush(stdout);
      rows.push_back(r);
    }
  }
  const bool large_identical = !large || run_large_test(rows, threads);

  // The figures the core is held to, where this run measured them.
  std::printf("summary (vector exp unless said):\n");
  for (const Row& r : rows) {
    if (r.N == 3000)
      std::printf("  N = 3000 %-10s 1 thread vs reference: %.1fx (aim: at least 2x)\n",
                  r.program->name, r.reference / r.vector.one);
    if (r.N == 5000) {
      std::printf("  N = 5000 %-10s efficiency on %d threads: %.0f%%, platform exp %.0f%% "
                  "(aim: at least 80%%)\n",
                  r.program->name, threads, 100.0 * r.vector.one / r.vector.all / threads,
                  100.0 * r.platform.one / r.platform.all / threads);
      std::printf("  N = 5000 %-10s 1 thread, vector exp vs platform exp: %.2fx (aim: at "
                  "least 3x)\n",
                  r.program->name, r.platform.one / r.vector.one);
    }
    if (r.N == 15000)
      std::printf("  N = 15000 %-10s on %d threads: %.2f s (aim: about 1 s on 15 cores)\n",
                  r.program->name, threads, r.vector.all);
  }
  std::printf("every result file %s the reference's byte for byte\n",
              identical ? "equals" : "does NOT equal");
  std::printf("load average at the end: %s\n", nlgc_bench::load_average().c_str());
  fs::remove_all(scratch);
  return identical && large_identical ? 0 : 1;
}

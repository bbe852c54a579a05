// Times the shipped programs against the literal reference behind the same driver, on the same
// generated series, in one run, and prints the ratios.
//
//   nlgc_bench [--large] [--sizes N,N,...] [--repeat R]
//
// For every N (default 1000, 3000, 5000; --large adds 15000) and both programs it runs, as
// separate processes in a scratch folder:
//   the reference program once (it is serial and slow: ~20 s for nlgc at N = 5000);
//   the production program with the platform's exp (AVX2 arithmetic) and with the vector exp,
//   each on 1 thread and on all threads (OMP_NUM_THREADS), best of R runs (default 1).
// Every production result file must equal the reference's byte for byte; the benchmark says
// so and fails otherwise.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Program {
  const char* name;
  int conditioning;  // 1: X, Y, Q; 2: X, Y, Q, U
  const char* reference;
  const char* platform_exp;
  const char* vector_exp;  // the shipped program
};

const Program kPrograms[] = {
    {"nlgc", 1, NLGC_REFERENCE_BIN, NLGC_PLATFORM_EXP_BIN, NLGC_BIN},
    {"nlgc_4vars", 2, NLGC_4VARS_REFERENCE_BIN, NLGC_4VARS_PLATFORM_EXP_BIN, NLGC_4VARS_BIN},
};

// Threads that OpenMP gives a program by default: OMP_NUM_THREADS, else the affinity mask.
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
double production_exps(int N) {
  const double n = N - 1;
  return 4.0 * (n * n + 8.0 * n * (n - 1.0));
}

double reference_exps(int N, int conditioning) {
  const double n = N - 1;
  const double sharpening = conditioning == 1 ? 12.0 : 16.0;
  return 4.0 * (sharpening * n * n + 8.0 * n * (n - 1.0));
}

// Series with some structure: X and Q autoregressive, Y driven by lagged X and Q, U noise.
void write_series(const fs::path& dir, int N) {
  std::mt19937_64 engine(20240611u + static_cast<unsigned>(N));
  std::normal_distribution<double> noise;
  std::vector<double> x(N), y(N), q(N), u(N);
  for (int t = 0; t < N; ++t) {
    const int p = t > 0 ? t - 1 : 0;
    x[t] = 0.5 * x[p] + noise(engine);
    q[t] = 0.3 * q[p] + noise(engine);
    y[t] = 0.4 * x[p] + 0.2 * q[p] + noise(engine);
    u[t] = noise(engine);
  }
  const std::pair<const char*, const std::vector<double>*> files[] = {
      {"x.dat", &x}, {"y.dat", &y}, {"q.dat", &q}, {"u.dat", &u}};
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

// Wall time of one run of the program in dir, with its dialogue from dir/answers; its console
// output goes to dir/console. Exits the benchmark if the program fails.
double run_once(const char* binary, const fs::path& dir, int threads) {
  std::fflush(stdout);  // or the child inherits, and later prints, what is still buffered
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !std::freopen("answers", "r", stdin) ||
        !std::freopen("console", "w", stdout) || dup2(fileno(stdout), 2) < 0)
      _exit(127);
    setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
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

double best_of(int repeat, const char* binary, const fs::path& dir, int threads) {
  double best = run_once(binary, dir, threads);
  for (int r = 1; r < repeat; ++r) best = std::min(best, run_once(binary, dir, threads));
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
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--large") {
      sizes.push_back(15000);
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
  const int threads = all_threads();
  char scratch_name[] = "/tmp/nlgc_bench.XXXXXX";
  if (mkdtemp(scratch_name) == nullptr) return 1;
  const fs::path scratch = scratch_name;

  std::printf("nlgc benchmark: %d threads available; %s, flags%s -ffp-contract=off "
              "-fno-fast-math (AVX2 chosen at run time)\n",
              threads, NLGC_CXX_COMPILER, NLGC_CXX_FLAGS);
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
      r.reference = run_once(p.reference, ref_dir, 1);
      const std::string expected = contents(ref_dir / "x_y.out");

      const auto timed = [&](const char* binary, const std::string& name, Timing& t) {
        const fs::path one = variant_dir(dir, base + "_" + name + "_1", p.conditioning);
        const fs::path all = variant_dir(dir, base + "_" + name + "_all", p.conditioning);
        t.one = best_of(repeat, binary, one, 1);
        t.all = best_of(repeat, binary, all, threads);
        for (const fs::path& d : {one, all}) {
          if (contents(d / "x_y.out") != expected) {
            identical = false;
            std::printf("  RESULT FILE DIFFERS: %s\n", (d / "x_y.out").c_str());
          }
        }
      };
      timed(p.platform_exp, "platform_exp", r.platform);
      timed(p.vector_exp, "vector_exp", r.vector);
      print_row(r, threads);
      std::fflush(stdout);
      rows.push_back(r);
    }
  }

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
  fs::remove_all(scratch);
  return identical ? 0 : 1;
}

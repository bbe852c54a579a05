// Kernel values per second and core of one test through the library, for d = 3 to 8
// coordinates, on one thread and on all, with the ratios that matter: the rate against the
// d = 4 configuration of nlgc, the speed-up and the parallel efficiency.
//
//   nlgc_kernel_rates [--N N] [--repeat R] [--threads T] [--implementation NAME]
//
// N (default 5000) values per series; best of R runs (default 3) of each test; T threads for
// the parallel column (default: every thread the process may use); NAME forces one of the
// implementations of nlgc/testing.hpp (default: the fastest that runs here). Every test must
// give the same bits on one thread and on T; the program says so and fails otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "api_timing.h"
#include "load_average.h"
#include "nlgc/testing.hpp"

namespace {

using nlgc_bench::Configuration;

// Lag 1 with 0 to 3 conditioning series (the loops of fixed shape), then lags beyond 1 (the
// loops that read the shape at run time), d = 5 among them to set beside the fixed d = 5.
const Configuration kConfigurations[] = {
    {"bivariate, lag 1", 0, {}},
    {"1 conditioning, lag 1 (nlgc)", 1, {}},
    {"2 conditioning, lag 1 (nlgc_4vars)", 2, {}},
    {"cause lag 2, 1 conditioning", 1, {2, 1, {1}}},
    {"3 conditioning, lag 1", 3, {}},
    {"lags 2 2, 2 conditioning, lag 1", 2, {2, 2, {1, 1}}},
    {"lags 2 2, 2 conditioning, lags 2 1", 2, {2, 2, {2, 1}}},
};
constexpr int kNlgc = 1;  // the row the rates are set against

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--N N] [--repeat R] [--threads T] [--implementation NAME]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int N = 5000, repeat = 3, threads = 0;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (a + 1 >= argc) return usage(argv[0]);
    const char* value = argv[++a];
    if (arg == "--N") {
      N = std::atoi(value);
    } else if (arg == "--repeat") {
      repeat = std::atoi(value);
    } else if (arg == "--threads") {
      threads = std::atoi(value);
    } else if (arg == "--implementation") {
      bool known = false;
      for (const std::string& name : nlgc::testing::implementation_names()) {
        if (name != value) continue;
        known = true;
        if (!nlgc::testing::force_implementation(name)) {
          std::fprintf(stderr, "%s: implementation %s does not run on this machine\n", argv[0],
                       value);
          return 2;
        }
      }
      if (!known) {
        std::fprintf(stderr, "%s: unknown implementation %s\n", argv[0], value);
        return 2;
      }
    } else {
      return usage(argv[0]);
    }
  }
  if (N < 100 || repeat < 1 || threads < 0) return usage(argv[0]);

  const nlgc_bench::Sample sample = nlgc_bench::make_sample(N, 3);
  std::printf("kernel rates of one test through the library: %s, N = %d, best of %d; "
              "load average %s\n",
              nlgc::testing::implementation_in_force().c_str(), N,
              repeat, nlgc_bench::load_average().c_str());
  std::printf("rate: 1e9 kernel values (exps) per second and core, n^2 + 8 n (n - 1) per test\n\n");

  struct Row {
    nlgc_bench::Timed one, all;
    double rate_one, rate_all;
  };
  Row rows[std::size(kConfigurations)];
  bool identical = true;
  for (std::size_t k = 0; k < std::size(kConfigurations); ++k) {
    const Configuration& c = kConfigurations[k];
    Row& r = rows[k];
    r.one = nlgc_bench::time_test(sample, c, 1, repeat);
    r.all = nlgc_bench::time_test(sample, c, threads, repeat);
    const double values = nlgc_bench::kernel_values(r.one.result.n);
    r.rate_one = values / r.one.seconds / 1e9;
    r.rate_all = values / r.all.seconds / r.all.threads / 1e9;
    if (!nlgc_bench::same_bits(r.one.result, r.all.result)) identical = false;
  }

  const int team = rows[0].all.threads;
  std::printf("  %2s  %-36s %8s %8s %8s  %9s %8s %8s %10s\n", "d", "configuration", "1 thr s",
              "rate", "vs d=4", (std::to_string(team) + " thr s").c_str(), "rate", "speed-up",
              "efficiency");
  for (std::size_t k = 0; k < std::size(kConfigurations); ++k) {
    const Row& r = rows[k];
    const double speedup = r.one.seconds / r.all.seconds;
    std::printf("  %2d  %-36s %8.3f %8.3f %7.2fx  %9.3f %8.3f %7.2fx %9.0f%%%s\n",
                nlgc_bench::coordinates(kConfigurations[k]), kConfigurations[k].label,
                r.one.seconds, r.rate_one, r.rate_one / rows[kNlgc].rate_one, r.all.seconds,
                r.rate_all, speedup, 100.0 * speedup / r.all.threads,
                nlgc_bench::same_bits(r.one.result, r.all.result) ? "" : "  DIFFERENT BITS");
  }
  std::printf("\nevery test %s the same bits on 1 and on %d threads\n",
              identical ? "gives" : "does NOT give", team);
  return identical ? 0 : 1;
}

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
//
// Then, on one thread and side by side (alternating runs), the 4-wide and the 8-wide vector
// exp's loops where this machine runs both: each loop's rate against the rate of its own exp
// alone, and the 8-wide rate against the 4-wide one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "api_timing.h"
#include "exp_rate.h"
#include "load_average.h"
#include "nlgc/testing.hpp"

namespace {

using nlgc_bench::Configuration;

// Lag 1 with 0 to 3 conditioning series, then lags beyond 1 (d = 5 and 6 among them to set
// beside lag 1 at the same d). On the vector exps every one of these has loops of fixed shape;
// the scalar and avx2 implementations read the shape of those beyond lag 1 at run time.
const Configuration kConfigurations[] = {
    {"bivariate, lag 1", 0, {}},
    {"1 conditioning, lag 1 (nlgc)", 1, {}},
    {"2 conditioning, lag 1 (nlgc_4vars)", 2, {}},
    {"cause lag 2, 1 conditioning", 1, {2, 1, {1}}},
    {"3 conditioning, lag 1", 3, {}},
    {"lags 2 2, 1 conditioning", 1, {2, 2, {1}}},
    {"lags 2 2, 2 conditioning, lag 1", 2, {2, 2, {1, 1}}},
    {"lags 2 2, 2 conditioning, lags 2 1", 2, {2, 2, {2, 1}}},
};
constexpr int kNlgc = 1;  // the row the rates are set against

// The first of the names that runs here, or "".
std::string first_running(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (nlgc::testing::runs_here(name)) return name;
  return "";
}

// The 4-wide and the 8-wide vector exp's loops on one thread, alternating, best of `repeat`.
// Returns false if a test's bits differ between them.
bool side_by_side(const nlgc_bench::Sample& sample, int repeat) {
  const std::string four = first_running({"avx2_vexp_fused", "avx2_vexp_unfused"});
  const std::string eight = first_running({"avx512_vexp_fused", "avx512_vexp_unfused"});
  if (four.empty() || eight.empty()) {
    std::printf("\nno side-by-side table: this machine does not run %s\n",
                four.empty() ? "the 4-wide vector exp" : "the 8-wide (AVX-512) vector exp");
    return true;
  }
  const double exp4 = nlgc_bench::exp_rate(four, repeat + 2);
  const double exp8 = nlgc_bench::exp_rate(eight, repeat + 2);
  std::printf("\none thread, side by side: %s against %s; load average %s\n", four.c_str(),
              eight.c_str(), nlgc_bench::load_average().c_str());
  std::printf("exp alone (1e9 per second): 4-wide %.3f, 8-wide %.3f, ratio %.2fx\n", exp4, exp8,
              exp8 / exp4);
  std::printf("  %2s  %-36s %8s %8s  %8s %8s  %9s\n", "d", "configuration", "4-wide", "/ exp",
              "8-wide", "/ exp", "8w / 4w");
  bool identical = true;
  for (const Configuration& c : kConfigurations) {
    nlgc_bench::Timed best4, best8;
    for (int r = 0; r < repeat; ++r) {
      nlgc::testing::force_implementation(four);
      const nlgc_bench::Timed t4 = nlgc_bench::time_test(sample, c, 1, 1);
      nlgc::testing::force_implementation(eight);
      const nlgc_bench::Timed t8 = nlgc_bench::time_test(sample, c, 1, 1);
      if (r == 0 || t4.seconds < best4.seconds) best4 = t4;
      if (r == 0 || t8.seconds < best8.seconds) best8 = t8;
    }
    const double values = nlgc_bench::kernel_values(best4.result.n);
    const double rate4 = values / best4.seconds / 1e9, rate8 = values / best8.seconds / 1e9;
    const bool same = nlgc_bench::same_bits(best4.result, best8.result);
    identical = identical && same;
    std::printf("  %2d  %-36s %8.3f %7.2fx  %8.3f %7.2fx  %8.2fx%s\n",
                nlgc_bench::coordinates(c), c.label, rate4, rate4 / exp4, rate8, rate8 / exp8,
                rate8 / rate4, same ? "" : "  DIFFERENT BITS");
  }
  std::printf("every test %s the same bits with both\n", identical ? "gives" : "does NOT give");
  return identical;
}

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

  const std::string in_force = nlgc::testing::implementation_in_force();
  const bool same_wide = side_by_side(sample, repeat);
  nlgc::testing::force_implementation(in_force);
  return identical && same_wide ? 0 : 1;
}

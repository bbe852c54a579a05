// What the permutation p-values cost: one test with B surrogates on all threads against one
// test without, on one thread, at N = 1000 and 5000 (or --sizes). The ideal ratio is B + 1 on
// one core, divided by the cores in use: the B + 1 runs of the same size, spread perfectly.
// The time of the test without surrogates on all threads is shown beside it: a single test
// shares its loops among the threads less well than independent surrogates do.
//
// A second table sets, without sharpening, one surrogate's kernel sums with the first pass's
// sums of the groups without the cause taken from the observed run (what the library does)
// against the same sums formed in full, on one thread, in turn, best of R each; the ideal
// ratio is 6/8, the exps per pair left.
//
// --no-sharpening runs the first table's tests without the sharpening.
//
//   nlgc_surrogate_cost [--sizes N,N,...] [--surrogates B] [--repeat R] [--no-sharpening]
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api_timing.h"
#include "kernels/implementation.h"
#include "kernels/thread_team.h"
#include "load_average.h"
#include "sample.h"
#include "stats/kernel_sums.h"

namespace {

namespace kernels = nlgc::kernels;
namespace stats = nlgc::stats;

// Lag-1 columns x y z q [u] of the sample (n = N - 1), the cause column taken from another
// observation as a surrogate's is.
std::vector<std::vector<double>> surrogate_columns(const nlgc_bench::Sample& s, int conditioning,
                                                   bool surrogate) {
  const int n = static_cast<int>(s.x.size()) - 1;
  std::vector<std::vector<double>> columns(static_cast<std::size_t>(3 + conditioning));
  for (int i = 0; i < n; ++i) {
    columns[0].push_back(surrogate ? s.x[(7 * i + 3) % n] : s.x[i]);
    columns[1].push_back(s.y[i]);
    columns[2].push_back(s.y[i + 1]);
    for (int k = 0; k < conditioning; ++k) columns[3 + k].push_back(s.conditioning[k][i]);
  }
  return columns;
}

double seconds_of(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One row of the second table: one surrogate's kernel sums at N on one thread, in full and
// with the shared sums, alternating; false if their bits differ.
bool shared_sums_row(int N, int conditioning, int repeat) {
  const nlgc_bench::Sample sample = nlgc_bench::make_sample(N);
  const kernels::Layout layout{1, 1, conditioning};
  const int n = N - 1;
  const auto observed = surrogate_columns(sample, conditioning, false);
  const auto surrogate = surrogate_columns(sample, conditioning, true);
  std::vector<const double*> observed_p, surrogate_p;
  for (int c = 0; c < layout.coords(); ++c) {
    observed_p.push_back(observed[c].data());
    surrogate_p.push_back(surrogate[c].data());
  }
  const double EPS = 2.4 * std::pow(static_cast<double>(N), -2.0 / (layout.coords() + 8));
  kernels::ThreadTeam team(1);
  const std::function<bool()> never;
  stats::TeamTally tally;
  const stats::RunContext context{
      kernels::implementation_info(kernels::implementation_in_force()), team, never, tally};
  const stats::CauseFreeSums shared = stats::cause_free_sums(layout, observed_p, n, EPS, context);
  stats::KernelSums full_sums, shared_sums;
  double full = 1e300, with_shared = 1e300;
  for (int r = 0; r < repeat; ++r) {
    full = std::min(full, seconds_of([&] {
      full_sums = stats::kernel_sums(layout, surrogate_p, n, {EPS, 0.0}, context);
    }));
    with_shared = std::min(with_shared, seconds_of([&] {
      shared_sums = stats::kernel_sums(layout, surrogate_p, n, {EPS, 0.0}, context, &shared);
    }));
  }
  std::printf("%7d %4d %14.4f %14.4f %10.3f %10.3f\n", N, layout.coords(), full, with_shared,
              with_shared / full, full / with_shared);
  return std::bit_cast<unsigned long long>(full_sums.T2) ==
             std::bit_cast<unsigned long long>(shared_sums.T2) &&
         std::bit_cast<unsigned long long>(full_sums.HJ) ==
             std::bit_cast<unsigned long long>(shared_sums.HJ) &&
         full_sums.h == shared_sums.h;
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--sizes N,N,...] [--surrogates B] [--repeat R] [--no-sharpening]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 5000};
  int surrogates = 199;
  int repeat = 3;
  bool sharpening = true;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--no-sharpening") {
      sharpening = false;
      continue;
    }
    if (a + 1 >= argc) return usage(argv[0]);
    const std::string value = argv[++a];
    if (arg == "--sizes") {
      sizes.clear();
      std::istringstream list(value);
      for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::atoi(item.c_str()));
    } else if (arg == "--surrogates") {
      surrogates = std::atoi(value.c_str());
    } else if (arg == "--repeat") {
      repeat = std::atoi(value.c_str());
    } else {
      return usage(argv[0]);
    }
  }
  if (surrogates < 1 || repeat < 1 || sizes.empty()) return usage(argv[0]);

  std::printf("permutation surrogates, B = %d, lag 1, one conditioning series%s; load average "
              "%s\n",
              surrogates, sharpening ? "" : ", without sharpening",
              nlgc_bench::load_average().c_str());
  std::printf("%7s %8s %14s %14s %12s %10s %12s %9s\n", "N", "threads", "1 thread s",
              "all threads s", "with B s", "ratio", "ideal ratio", "of ideal");
  const nlgc_bench::Configuration config{"x y z q", 1, {}};
  for (const int N : sizes) {
    const nlgc_bench::Sample sample = nlgc_bench::make_sample(N);
    const nlgc_bench::Timed serial = nlgc_bench::time_test(sample, config, 1, repeat, 0, sharpening);
    const nlgc_bench::Timed all = nlgc_bench::time_test(sample, config, 0, repeat, 0, sharpening);
    const nlgc_bench::Timed with =
        nlgc_bench::time_test(sample, config, 0, 1, surrogates, sharpening);
    const int cores = all.threads > 0 ? all.threads : 1;
    const double ratio = with.seconds / serial.seconds;
    const double ideal = static_cast<double>(surrogates + 1) / cores;
    std::printf("%7d %8d %14.4f %14.4f %12.3f %10.1f %12.1f %8.0f%%\n", N, cores,
                serial.seconds, all.seconds, with.seconds, ratio, ideal, 100.0 * ideal / ratio);
  }

  std::printf("\nwithout sharpening, one surrogate's kernel sums on one thread (%s), best of %d "
              "in turn; load average %s\n",
              kernels::implementation_name(kernels::implementation_in_force()), repeat,
              nlgc_bench::load_average().c_str());
  std::printf("%7s %4s %14s %14s %10s %10s\n", "N", "d", "every sum s", "shared s",
              "shared/every", "speed-up");
  bool same = true;
  for (const int N : sizes)
    for (const int conditioning : {0, 1, 2}) same = shared_sums_row(N, conditioning, repeat) && same;
  if (!same) {
    std::printf("the shared sums changed the bits\n");
    return 1;
  }
  return 0;
}

// What the permutation p-values cost: one test with B surrogates on all threads against one
// test without, on one thread, at N = 1000 and 5000 (or --sizes). The ideal ratio is B + 1 on
// one core, divided by the cores in use: the B + 1 runs of the same size, spread perfectly.
// The time of the test without surrogates on all threads is shown beside it: a single test
// shares its loops among the threads less well than independent surrogates do.
//
//   nlgc_surrogate_cost [--sizes N,N,...] [--surrogates B] [--repeat R]
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "api_timing.h"
#include "load_average.h"
#include "sample.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--sizes N,N,...] [--surrogates B] [--repeat R]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 5000};
  int surrogates = 199;
  int repeat = 3;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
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

  std::printf("permutation surrogates, B = %d, lag 1, one conditioning series; load average %s\n",
              surrogates, nlgc_bench::load_average().c_str());
  std::printf("%7s %8s %14s %14s %12s %10s %12s %9s\n", "N", "threads", "1 thread s",
              "all threads s", "with B s", "ratio", "ideal ratio", "of ideal");
  const nlgc_bench::Configuration config{"x y z q", 1, {}};
  for (const int N : sizes) {
    const nlgc_bench::Sample sample = nlgc_bench::make_sample(N);
    const nlgc_bench::Timed serial = nlgc_bench::time_test(sample, config, 1, repeat);
    const nlgc_bench::Timed all = nlgc_bench::time_test(sample, config, 0, repeat);
    const nlgc_bench::Timed with = nlgc_bench::time_test(sample, config, 0, 1, surrogates);
    const int cores = all.threads > 0 ? all.threads : 1;
    const double ratio = with.seconds / serial.seconds;
    const double ideal = static_cast<double>(surrogates + 1) / cores;
    std::printf("%7d %8d %14.4f %14.4f %12.3f %10.1f %12.1f %8.0f%%\n", N, cores,
                serial.seconds, all.seconds, with.seconds, ratio, ideal, 100.0 * ideal / ratio);
  }
  return 0;
}

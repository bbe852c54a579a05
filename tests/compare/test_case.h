// Generated inputs for comparing the production core with the reference: one case is one
// program variant, one entry point, the run-wide parameters and the series of one or two runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nlgc_test {

enum class Entry {
  testcaus,  // transforms, kernel sums and statistics, as the driver calls it
  redun,     // kernel sums alone, on the raw series (no transform rescales them)
};

struct Case {
  std::uint64_t seed = 0;
  int conditioning = 1;  // 1: nlgc (x, y, z, q); 2: nlgc_4vars (adds u)
  Entry entry = Entry::testcaus;
  int n = 0;               // observations of every run
  int N = 0;               // length of the shared arrays h, A and of every series array
  std::vector<int> modes;  // testcaus: one run per mode, each on what the last one left
  double run_EPS = 0;      // bandwidth handed to testcaus or redun
  double EPS = 0, eps2 = 0, C2 = 0;
  std::vector<double> ohm;            // K = ohm.size()
  std::vector<double> x, y, z, q, u;  // N values each; u empty for nlgc
  std::string story;                  // how the series and parameters were made
};

// The scenario (shape family and program variant) follows from the seed, so consecutive
// seeds walk through every scenario and any single case replays from its seed alone.
Case make_case(std::uint64_t seed, int max_n);

// One long run: mixed shapes, the parameters the driver derives for N = n + 1.
Case make_large_case(std::uint64_t seed, int n, int conditioning, int mode);

std::string describe(const Case& c);

}  // namespace nlgc_test

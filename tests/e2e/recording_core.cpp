// A stand-in core for the tests of the driver: it computes nothing, but writes every call it
// receives to core_calls.log in the working directory, changes the arrays in place the way a
// run does (so that the restore between the directions shows), and hands back fixed results
// chosen to exercise the number formats. Linked with the shipped entry files, it gives
// programs that hold the real dialogue and report at any N in no time.
//
// A file named fail_install in the working directory makes install fail as an allocation
// does.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <new>
#include <vector>

#include "core_ops.h"
#include "recording_core.h"

namespace nlgc {

namespace {

std::FILE* log_file = nullptr;
std::map<const double*, int> array_ids;  // arrays numbered in the order first seen
int calls = 0;

int array_id(const double* a) {
  auto [it, added] = array_ids.emplace(a, static_cast<int>(array_ids.size()));
  return it->second;
}

void log_values(const char* label, const double* a, int count) {
  std::fprintf(log_file, "%s:", label);
  for (int t = 0; t < count; ++t) std::fprintf(log_file, " %.17g", a[t]);
  std::fputc('\n', log_file);
}

void install(int N, double EPS, double eps2, double C2, const std::vector<double>& ohm) {
  if (::access("fail_install", F_OK) == 0) throw std::bad_alloc();
  log_file = std::fopen("core_calls.log", "w");
  std::fprintf(log_file, "install N=%d EPS=%.17g eps2=%.17g C2=%.17g K=%zu ohm=", N, EPS,
               eps2, C2, ohm.size());
  for (std::size_t k = 0; k < ohm.size(); ++k)
    std::fprintf(log_file, "%s%.17g", k ? "," : "", ohm[k]);
  std::fputc('\n', log_file);
}

void testcaus(double* z, double* x, double* y, double* q, double* u, int count, double EPS,
              int mode) {
  ++calls;
  std::fprintf(log_file, "testcaus %d count=%d EPS=%.17g mode=%d arrays=", calls, count, EPS,
               mode);
  const char* separator = "";
  for (const double* series : {z, x, y, q, u}) {
    if (series == nullptr) continue;
    std::fprintf(log_file, "%s%d", separator, array_id(series));
    separator = ",";
  }
  std::fputc('\n', log_file);

  // The lead holds count values; the other series one more, the raw value that the run
  // leaves alone.
  if (count < kLoggedValues) {
    log_values("z", z, count);
    log_values("x", x, count + 1);
    log_values("y", y, count + 1);
    log_values("q", q, count + 1);
    if (u != nullptr) log_values("u", u, count + 1);
  }
  for (double* series : {z, x, y, q, u})
    if (series != nullptr)
      for (int t = 0; t < count; ++t) series[t] = recorded_transform(series[t], mode);
}

RunResults results() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  static const RunResults by_call[4] = {
      {0.0123456789, 2.25, 0.5, -0.0000004},
      {nan, nan, 1.0, -inf},
      {0.0, inf, 0.9999999, -1.5},
      {1e-7, 123456.5, 0.25, 3.0},
  };
  return by_call[(calls - 1) % 4];
}

void release() {
  std::fputs("release\n", log_file);
  std::fclose(log_file);
}

}  // namespace

CoreOps production_core() { return CoreOps{&install, &testcaus, &results, &release}; }

}  // namespace nlgc

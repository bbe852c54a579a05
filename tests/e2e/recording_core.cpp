// A stand-in core for the tests of the driver: it computes nothing, but writes the one call
// of the four runs that it receives to core_calls.log in the working directory (N, the
// bandwidths, K, the number of conditioning series and, for short series, every value), then
// announces and ends runs 0 .. 3 with fixed results chosen to exercise the number formats and
// the warnings of unreliable variances: run 1 flags the variance of T2, run 2 those of T2 and
// HJ. Linked with the shipped entry files, it gives programs that hold the real dialogue and
// report at any N in no time.
//
// A file named fail_allocation in the working directory makes the call fail as an allocation
// does: empty, with std::bad_alloc before the first run; holding a run number, with the
// library's out-of-memory error once that run has been announced.
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "core_ops.h"
#include "nlgc/error.hpp"
#include "recording_core.h"

namespace nlgc {

namespace {

using LogFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

void log_values(std::FILE* log, const char* label, std::span<const double> values) {
  std::fprintf(log, "%s:", label);
  for (const double v : values) std::fprintf(log, " %.17g", v);
  std::fputc('\n', log);
}

// The run that fail_allocation names: -1 for an empty file, nothing without the file.
std::optional<int> failing_run() {
  std::ifstream in("fail_allocation");
  if (!in) return std::nullopt;
  int run = -1;
  in >> run;
  return run;
}

const RunResults kResults[4] = {
    {0.0123456789, 2.25, 0.5, -0.0000004, false, false},
    {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), 1.0,
     -std::numeric_limits<double>::infinity(), true, false},
    {0.0, std::numeric_limits<double>::infinity(), 0.9999999, -1.5, true, true},
    {1e-7, 123456.5, 0.25, 3.0, false, false},
};

void four_runs(const FourRuns& input, const std::function<void(int)>& before,
               const std::function<void(int, const RunResults&)>& after) {
  const std::optional<int> failing = failing_run();
  if (failing == -1) throw std::bad_alloc();

  // Written whole before the first run: the driver's callbacks may end the call early.
  if (const LogFile log(std::fopen("core_calls.log", "w"), &std::fclose); log) {
    std::fprintf(log.get(), "four_runs N=%zu EPS=%.17g eps2=%.17g K=%d conditioning=%zu\n",
                 input.x.size(), input.EPS, input.eps2, input.K, input.conditioning.size());
    if (input.x.size() < static_cast<std::size_t>(kLoggedValues)) {
      log_values(log.get(), "x", input.x);
      log_values(log.get(), "y", input.y);
      const char* labels[] = {"q", "u"};
      for (std::size_t s = 0; s < input.conditioning.size() && s < 2; ++s)
        log_values(log.get(), labels[s], input.conditioning[s]);
    }
  }

  for (int run = 0; run < 4; ++run) {
    before(run);
    if (failing == run)
      throw Error(ErrorCode::out_of_memory, "out of memory for the work arrays of the test");
    after(run, kResults[run]);
  }
}

}  // namespace

CoreOps production_core() { return CoreOps{&four_runs}; }

}  // namespace nlgc

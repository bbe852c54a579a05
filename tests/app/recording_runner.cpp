// A stand-in test runner for the tests of the driver: it computes nothing, but writes the one
// call of the four tests that it receives to runner_calls.log in the working directory (N,
// the bandwidths, the variance lags, the number of conditioning series and, for short series,
// every value), then announces and ends runs 0 .. 3 with fixed standardised statistics chosen
// to exercise the number formats and the warnings of unreliable variances: run 1 flags the
// variance of T2, run 2 those of T2 and HJ. Its p-values stay 0: the report derives its own
// from the standardised statistics. Linked with the shipped entry files, it gives programs
// that hold the real dialogue and report at any N in no time.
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

#include "nlgc/error.hpp"
#include "recording_runner.h"
#include "test_runner.h"

namespace nlgc_app {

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

struct FixedResult {
  double T2_z, HJ_z;
  bool T2_variance_unreliable, HJ_variance_unreliable;
};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr FixedResult kResults[4] = {
    {2.25, -0.0000004, false, false},
    {kNaN, -kInf, true, false},
    {kInf, -1.5, true, true},
    {123456.5, 3.0, false, false},
};

nlgc::Result result_of(const FixedResult& fixed) {
  nlgc::Result r;
  r.T2_z = fixed.T2_z;
  r.HJ_z = fixed.HJ_z;
  r.diagnostics.T2_variance_unreliable = fixed.T2_variance_unreliable;
  r.diagnostics.HJ_variance_unreliable = fixed.HJ_variance_unreliable;
  return r;
}

void run_four_tests(const FourTests& input, const std::function<void(int)>& before,
                    const std::function<void(int, const nlgc::Result&)>& after) {
  const std::optional<int> failing = failing_run();
  if (failing == -1) throw std::bad_alloc();

  // Written whole before the first run: the driver's callbacks may end the call early.
  if (const LogFile log(std::fopen("runner_calls.log", "w"), &std::fclose); log) {
    std::fprintf(log.get(),
                 "run_four_tests N=%zu bandwidth=%.17g sharpening_bandwidth=%.17g "
                 "variance_lags=%d conditioning=%zu\n",
                 input.x.size(), input.options.bandwidth, input.options.sharpening_bandwidth,
                 input.options.variance_lags, input.conditioning.size());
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
      throw nlgc::Error(nlgc::ErrorCode::out_of_memory,
                        "out of memory for the work arrays of the test");
    after(run, result_of(kResults[run]));
  }
}

}  // namespace

TestRunner programs_test_runner() { return TestRunner{&run_four_tests}; }

}  // namespace nlgc_app

// Binds the driver to the library: the programs' four runs through run_both_directions.
#include "core_ops.h"
#include "nlgc/nlgc.hpp"

namespace nlgc {

namespace {

void four_runs(const FourRuns& input, const std::function<void(int)>& before,
               const std::function<void(int, const RunResults&)>& after) {
  // Fields not set here, the lags among them, keep the library's defaults.
  Options options;
  options.bandwidth = input.EPS;
  options.sharpening_bandwidth = input.eps2;
  options.variance_lags = input.K;
  RunObserver observer;
  observer.before_run = [&](int run, const Diagnostics&) { before(run); };
  observer.after_run = [&](int run, const Result& r) {
    // The order must follow RunResults: p before statistic, T2 before HJ. The first four are all
    // doubles, so a swap would still compile. The p-values are the library's own, not those of
    // programs_p_value.
    after(run, {r.T2_p, r.T2_z, r.HJ_p, r.HJ_z, r.diagnostics.T2_variance_unreliable,
                r.diagnostics.HJ_variance_unreliable});
  };
  const std::vector<Series> conditioning(input.conditioning.begin(), input.conditioning.end());
  run_both_directions(input.x, input.y, conditioning, options, observer);
}

}  // namespace

CoreOps production_core() { return CoreOps{&four_runs}; }

}  // namespace nlgc

// The programs' four tests through the library: run_both_directions.
#include "nlgc/nlgc.hpp"
#include "test_runner.h"

namespace nlgc {

namespace {

// The lambdas hold before and after by reference, so the observer must not be used once this call
// returns.
void run_four_tests(const FourTests& input, const std::function<void(int)>& before,
                    const std::function<void(int, const Result&)>& after) {
  RunObserver observer;
  // The diagnostics are dropped: the driver's callback calls check_inputs itself at runs 0 and 2.
  observer.before_run = [&](int run, const Diagnostics&) { before(run); };
  observer.after_run = [&](int run, const Result& r) { after(run, r); };
  run_both_directions(input.x, input.y, input.conditioning, input.options, observer);
}

}  // namespace

TestRunner programs_test_runner() { return TestRunner{&run_four_tests}; }

}  // namespace nlgc

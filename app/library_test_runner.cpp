// The programs' four tests through the library: run_both_directions.
#include "nlgc/nlgc.hpp"
#include "test_runner.h"

namespace nlgc_app {

namespace {

void run_four_tests(const FourTests& input, const std::function<void(int)>& before,
                    const std::function<void(int, const nlgc::Result&)>& after) {
  // The lambdas below capture before and after by reference, so the observer must not be used once
  // this function returns.
  nlgc::RunObserver observer;
  // The diagnostics passed here are dropped: the driver's callback checks the inputs itself before
  // runs 0 and 2.
  observer.before_run = [&](int run, const nlgc::Diagnostics&) { before(run); };
  observer.after_run = [&](int run, const nlgc::Result& r) { after(run, r); };
  nlgc::run_both_directions(input.x, input.y, input.conditioning, input.options, observer);
}

}  // namespace

TestRunner programs_test_runner() { return TestRunner{&run_four_tests}; }

}  // namespace nlgc_app

// nlgc_4vars: tests whether X Granger-causes Y, and Y X, conditioning on two further series
// Q and U.
#include "driver.h"

// Takes no command-line arguments and ignores any that are given.
int main() {
  return nlgc_app::drive(nlgc_app::kNlgc4varsProgram, nlgc_app::programs_test_runner());
}

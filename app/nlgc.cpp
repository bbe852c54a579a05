// nlgc: tests whether X Granger-causes Y, and Y X, conditioning on one further series Q.
#include "driver.h"

// Takes no command-line arguments and ignores any that are given.
int main() { return nlgc_app::drive(nlgc_app::kNlgcProgram, nlgc_app::programs_test_runner()); }

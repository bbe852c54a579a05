// nlgc: tests whether X Granger-causes Y, and Y X, conditioning on one further series Q.
#include "driver.h"

// Takes no command-line arguments and ignores any that are given.
int main() { return nlgc::drive(nlgc::kNlgcProgram, nlgc::programs_test_runner()); }

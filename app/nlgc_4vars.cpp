// nlgc_4vars: tests whether X Granger-causes Y, and Y X, conditioning on two further series
// Q and U.
#include "driver.h"

namespace {
// Bandwidths EPS = 2.4 N^rate_EPS and eps2 = 4.0 N^rate_eps2; -0.153846 is a decimal near,
// not exactly, -2/13.
constexpr nlgc::Program kNlgc4vars{
    .conditioning = 2,
    .rate_EPS = -0.153846,
    .rate_eps2 = -0.125,
};
}  // namespace

// Takes no command-line arguments and ignores any that are given.
int main() { return nlgc::drive(kNlgc4vars, nlgc::production_core()); }

// nlgc: tests whether X Granger-causes Y, and Y X, conditioning on one further series Q.
#include "driver.h"

namespace {
// Bandwidths EPS = 2.4 N^rate_EPS and eps2 = 4.0 N^rate_eps2. The rates are these decimals
// held as doubles, not exactly -1/6 and -1/7: the printed bandwidths depend on it.
constexpr nlgc::Program kNlgc{
    .conditioning = 1,
    .rate_EPS = -0.16666667,
    .rate_eps2 = -0.14285714,
};
}  // namespace

// Takes no command-line arguments and ignores any that are given.
int main() { return nlgc::drive(kNlgc, nlgc::production_core()); }

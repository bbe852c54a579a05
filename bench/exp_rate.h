// The rate of an implementation's exp on its own, to set a kernel loop's rate against.
#pragma once

#include <string>

namespace nlgc_bench {

// 1e9 exps per second on one thread of the exp that the named implementation of the pair
// loops uses (its vector exp, or the platform's exp one lane at a time), on arguments in
// [-30, 0] held in the first-level cache; best of `repeat` runs. 0 for an unknown name.
double exp_rate(const std::string& implementation, int repeat);

}  // namespace nlgc_bench

// The arguments of the exp self-check (exp_select.h): about 3000 values, built once.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vexp/exp_select.h"

namespace nlgc::vexp {
namespace {

// Arguments on which a pattern that fuses one multiply-add differently from the fused or the
// unfused pattern gives other bits; found with tests/vexp/exp_separator_search.cpp. Together
// they also tell the fused from the unfused pattern. Three steps have none: kd * NegLn2hiN is
// exact (36-bit constant, |kd| < 2^17), and fusing p45 or tmp moves the result so little
// that none turned up among 1.6 * 10^9 random arguments (an estimate puts them near one in
// 10^12).
constexpr std::uint64_t kSeparatingArgs[] = {
    // kd0 = x * InvLn2N + Shift: the product lies within an ulp of a half-integer.
    0xc05f21a20bfa977c, 0xc06d286a53fce1fe, 0x3fffd7692d08362b, 0xc07bc272b9c2e2ac,
    // r = r_hi + kd * NegLn2loN
    0xc0757822e5d34ddc, 0xc0757822f2f7c9fa,
    // p23 = C2 + r * C3
    0x406c131fc355fa24, 0x40637a15d7a26334, 0xc061582f006cf5b4, 0xc0772645d4e090e8,
    0x4066408c8e614c7c,
    // b = (tail + r) + r2 * p23
    0x406408b3f5fd884c, 0x40627dc1ab380da0, 0xc03d09b3c5a7b1c0, 0xc0279e6207a8dcd5,
    // scale + scale * tmp
    0xc031c0b3ae6589a9, 0xc06dbc56864f2e10, 0xc029c03ae7d68d10, 0xc02ff14177663a51,
};

// Where exp changes regime, and the bounds of the vector path.
constexpr double kCentres[] = {
    0.0,
    0x1p-54,             // below: 1 + x
    0x1p-53,
    512.0,               // from here on: the scalar exp
    709.782712893384,    // ln(DBL_MAX): overflow above
    -708.3964185322641,  // ln(DBL_MIN): subnormal results below
    -745.1332191019412,  // ln(2^-1075): results round to 0 below
    -746.0,
};
constexpr int kUlpsAround = 24;
constexpr int kRandomCount = 2048;

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

void add_with_neighbours(std::vector<double>& args, double centre) {
  for (const double sign : {1.0, -1.0}) {
    double up = sign * centre;
    double down = up;
    args.push_back(up);
    for (int i = 0; i < kUlpsAround; ++i) {
      up = std::nextafter(up, std::numeric_limits<double>::infinity());
      down = std::nextafter(down, -std::numeric_limits<double>::infinity());
      args.push_back(up);
      args.push_back(down);
    }
  }
}

std::vector<double> build() {
  using limits = std::numeric_limits<double>;
  std::vector<double> args;
  for (const std::uint64_t bits : kSeparatingArgs) args.push_back(std::bit_cast<double>(bits));
  for (const double centre : kCentres) add_with_neighbours(args, centre);
  for (const double x : {limits::infinity(), limits::quiet_NaN(), limits::max(), limits::min(),
                         limits::denorm_min(), 1e-300, 1e-20, 1e-10, 1e-5, 1.0, 1000.0}) {
    args.push_back(x);
    args.push_back(-x);
  }
  // One value per binade from 2^-60 to 2^10, where the exponent decides the range.
  for (int e = -60; e <= 10; ++e) {
    args.push_back(std::ldexp(1.5, e));
    args.push_back(-std::ldexp(1.5, e));
  }
  // Random arguments in [-746, 0], the kernels' range; fixed seed, so the check is the same
  // in every run.
  std::uint64_t state = 0x6578702d63686b;
  for (int i = 0; i < kRandomCount; ++i) {
    args.push_back(-746.0 * (static_cast<double>(splitmix64(state) >> 11) * 0x1p-53));
  }
  return args;
}

}  // namespace

const std::vector<double>& exp_check_arguments() {
  static const std::vector<double> args = build();
  return args;
}

}  // namespace nlgc::vexp

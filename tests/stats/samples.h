// Generated samples for the neighbour and donor tests. Values come straight from the engine's
// outputs (no <random> distribution), so the samples are the same on every standard library.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace nlgc_test {

enum class Values {
  grid,      // 0, 1 or 2: many ties and repeated points
  fine,      // in [0, 1) with 53 bits: ties are rare
  special,   // the grid with NaN, +inf and -inf among the values
  extreme,   // +-1e308 beside small values: finite points at an overflowing distance, signed
             // zeros and a subnormal
  constant,  // every point the same
};

inline std::string name(Values v) {
  switch (v) {
    case Values::grid: return "grid";
    case Values::fine: return "fine";
    case Values::special: return "special";
    case Values::extreme: return "extreme";
    case Values::constant: return "constant";
  }
  return "?";
}

inline const Values kAllValues[] = {Values::grid, Values::fine, Values::special, Values::extreme,
                                    Values::constant};

// d columns of n values each.
inline std::vector<std::vector<double>> sample(Values kind, int n, int d, std::uint64_t seed) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 engine(seed);
  std::vector<std::vector<double>> columns(d, std::vector<double>(n));
  for (auto& column : columns)
    for (double& v : column) {
      const std::uint64_t r = engine();
      switch (kind) {
        case Values::grid: v = static_cast<double>(r % 3); break;
        case Values::fine: v = static_cast<double>(r >> 11) * 0x1p-53; break;
        case Values::special: {
          const double pick[] = {0, 1, 2, 0, 1, 2, 0, 1, 2, kNaN, kInf, -kInf};
          v = pick[r % 12];
          break;
        }
        case Values::extreme: {
          const double pick[] = {-1e308, 1e308, 0.0, -0.0, 1.0, 4.9e-324, 1e308, -2.0};
          v = pick[r % 8];
          break;
        }
        case Values::constant: v = 0.25; break;
      }
    }
  return columns;
}

inline std::vector<const double*> pointers(const std::vector<std::vector<double>>& columns) {
  std::vector<const double*> p;
  for (const auto& c : columns) p.push_back(c.data());
  return p;
}

}  // namespace nlgc_test

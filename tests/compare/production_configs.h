// The configurations of the production core that the comparison runs under. Each one forces
// the core onto one code path and thread count before the cases run; the comparison is
// instantiated once per entry, and the test name carries the entry's name.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace nlgc_test {

struct ProductionConfig {
  std::string name;  // a test-name suffix: letters, digits and underscores
  void (*apply)();
};

std::vector<ProductionConfig> production_configs();

inline void PrintTo(const ProductionConfig& c, std::ostream* os) { *os << c.name; }

}  // namespace nlgc_test

#include "production_configs.h"

namespace nlgc_test {

std::vector<ProductionConfig> production_configs() {
  return {
      {"default", [] {}},
  };
}

}  // namespace nlgc_test

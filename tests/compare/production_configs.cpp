#include "production_configs.h"

#include "code_path.h"

namespace nlgc_test {
namespace {

template <nlgc::CodePath Path, int Threads>
void force() {
  nlgc::set_code_path(Path);
  nlgc::set_threads(Threads);
}

// The path on 1 thread, the smallest split, an odd split whose blocks do not divide n evenly,
// and more threads than a small run has blocks.
template <nlgc::CodePath Path>
void add_path(std::vector<ProductionConfig>& configs) {
  if (!nlgc::cpu_runs_code_path(Path)) return;
  const std::string path = nlgc::code_path_name(Path);
  configs.push_back({path + "_1_thread", &force<Path, 1>});
  configs.push_back({path + "_2_threads", &force<Path, 2>});
  configs.push_back({path + "_3_threads", &force<Path, 3>});
  configs.push_back({path + "_8_threads", &force<Path, 8>});
}

}  // namespace

// Every code path this CPU runs, each on every thread count, then the defaults.
std::vector<ProductionConfig> production_configs() {
  std::vector<ProductionConfig> configs;
  add_path<nlgc::CodePath::Scalar>(configs);
  add_path<nlgc::CodePath::Avx2>(configs);
  add_path<nlgc::CodePath::Avx2VectorExp>(configs);
  configs.push_back({"default", [] {
                       nlgc::reset_code_path();
                       nlgc::set_threads(0);
                     }});
  return configs;
}

}  // namespace nlgc_test

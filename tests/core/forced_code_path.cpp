// Linked into unit tests that CTest registers once per code path: forces the path named by
// NLGC_TEST_CODE_PATH ("scalar", "avx2", "avx2_vexp") before any test runs; unset, the tests
// run on the default path. A path this CPU cannot run skips the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "code_path.h"

namespace {

class ForcedCodePath : public testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("NLGC_TEST_CODE_PATH");
    if (name == nullptr || *name == '\0') return;
    for (const nlgc::CodePath path : nlgc::kAllCodePaths) {
      if (std::strcmp(name, nlgc::code_path_name(path)) != 0) continue;
      if (!nlgc::set_code_path(path)) GTEST_SKIP() << "this CPU cannot run " << name;
      return;
    }
    FAIL() << "NLGC_TEST_CODE_PATH=" << name << " names no code path";
  }
};

const testing::Environment* const forced_code_path =
    testing::AddGlobalTestEnvironment(new ForcedCodePath);

}  // namespace

// The public test hooks name the implementations: forcing one by name makes the next test
// run it, and a name that is unknown or that cannot run here changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nlgc/nlgc.hpp"
#include "nlgc/testing.hpp"

namespace nlgc_test {
namespace {

TEST(TestingSwitch, ForcesByNameWhatRunsHereAndNothingElse) {
  std::vector<double> x, y;
  for (int t = 0; t < 60; ++t) {
    x.push_back(std::sin(0.7 * t));
    // Each y leans on the x one step earlier, so x has something to say about y; t = 0 has no
    // earlier x and adds 0.
    y.push_back(std::cos(1.3 * t) + (t > 0 ? 0.5 * x[t - 1] : 0.0));
  }
  const std::vector<std::string> names = nlgc::testing::implementation_names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "scalar");
  EXPECT_TRUE(nlgc::testing::runs_here("scalar"));

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Read afresh on each pass, since an earlier pass may have forced another name: a refusal must
    // keep that one, not the one the test started with.
    const std::string before = nlgc::testing::implementation_in_force();
    if (!nlgc::testing::runs_here(name)) {
      EXPECT_FALSE(nlgc::testing::force_implementation(name));
      EXPECT_EQ(nlgc::testing::implementation_in_force(), before);
      continue;
    }
    ASSERT_TRUE(nlgc::testing::force_implementation(name));
    EXPECT_EQ(nlgc::testing::implementation_in_force(), name);
    nlgc::Options options;
    options.threads = 2;
    nlgc::run_test(x, y, {}, options);
    // Checked after a real run, so a hook that only stores the name without steering the run would
    // fail here.
    EXPECT_EQ(nlgc::testing::last_run().implementation, name);
    EXPECT_GE(nlgc::testing::last_run().threads, 1);
  }

  const std::string before = nlgc::testing::implementation_in_force();
  // Names must match exactly: "scalar " differs from a listed name only by its trailing space and
  // is still refused.
  for (const char* unknown : {"", "AVX2", "scalar ", "no_such_implementation"}) {
    EXPECT_FALSE(nlgc::testing::runs_here(unknown)) << '"' << unknown << '"';
    EXPECT_FALSE(nlgc::testing::force_implementation(unknown)) << '"' << unknown << '"';
    EXPECT_EQ(nlgc::testing::implementation_in_force(), before);
  }
  nlgc::testing::reset_implementation();
}

}  // namespace
}  // namespace nlgc_test

// Threads that the system will not start: the programs run on the threads they can have and
// give the same report, byte for byte, as with every thread.
#include <gtest/gtest.h>

#include <string>

#include "program_runner.h"
#include "programs.h"

namespace app_test {
namespace {

void write_series(const Workdir& dir) { write_random_series(dir, 2000, 300); }

TEST(ThreadStart, RefusedThreadsLeaveTheReportAsWithEveryThread) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits allow";
#endif
  struct Case {
    const char* label;
    const char* threads;           // OMP_NUM_THREADS
    long long address_space;       // RLIMIT_AS in bytes, or -1
  };
  const Case cases[] = {
      // 64 stacks of 8 MB do not fit in 40 MB: most threads cannot be created.
      {"64 threads asked for in 40 MB of address space", "64", 40LL << 20},
      {"500 threads asked for", "500", -1},
  };
  for (const ProgramUnderTest& program : {kNlgc, kNlgc4vars}) {
    Workdir ordinary;
    write_series(ordinary);
    const Outcome expected = ordinary.run(program.path, typed_names(program.series));
    ASSERT_EQ(expected.status, 0);
    const std::string report = ordinary.read("x_y.out").value_or("");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.label);
      Workdir dir;
      write_series(dir);
      Launch launch;
      launch.environment = {std::string("OMP_NUM_THREADS=") + c.threads};
      launch.address_space_limit = c.address_space;
      const Outcome r = dir.start(program.path, typed_names(program.series), launch).wait();
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, expected.err);
      EXPECT_EQ(dir.read("x_y.out"), report);
    }
  }
}

}  // namespace
}  // namespace app_test

// Standard streams that are closed when the program starts, or pipes whose reader has gone
// (`2>&-`, `| head -1`): the run still completes, the result file holds exactly the report,
// and what the other streams show is as on ordinary streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"

namespace app_test {
namespace {

void write_series(const Workdir& dir) { write_random_series(dir, 40, 200); }

TEST(Streams, ClosedOrBrokenOutputStreamsLeaveTheReportWhole) {
  struct Case {
    const char* label;
    int closed;  // descriptor closed at start, or -1
    int broken;  // descriptor that is a pipe without reader, or -1
  };
  const Case cases[] = {
      {"stdout closed", 1, -1},
      {"stderr closed", 2, -1},
      {"stdout a broken pipe", -1, 1},
      {"stderr a broken pipe", -1, 2},
  };
  for (const ProgramUnderTest& program : {kNlgc, kNlgc4vars}) {
    Workdir ordinary;
    write_series(ordinary);
    const Outcome expected = ordinary.run(program.path, typed_names(program.series));
    ASSERT_EQ(expected.status, 0);
    const std::string report = ordinary.read("x_y.out").value_or("");
    ASSERT_FALSE(report.empty());

    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ", " + c.label);
      Workdir dir;
      write_series(dir);
      Launch launch;
      launch.closed_descriptor = c.closed;
      launch.broken_pipe = c.broken;
      const Outcome r = dir.start(program.path, typed_names(program.series), launch).wait();
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(dir.read("x_y.out"), report);
      EXPECT_EQ(dir.listing().size(), 5u);  // the four series and the result
      if (c.closed != 1 && c.broken != 1) {
        EXPECT_EQ(r.out, expected.out);
      }
      if (c.closed != 2 && c.broken != 2) {
        EXPECT_EQ(r.err, expected.err);
      }
    }
  }
}

// No names can come from a closed standard input: it reads as empty, and the program ends
// with its message for that, not with a read error.
TEST(Streams, AClosedStandardInputIsAnEndOfInput) {
  Workdir dir;
  write_series(dir);
  Launch launch;
  launch.closed_descriptor = 0;
  const Outcome r = dir.start(kNlgc.path, "", launch).wait();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, dialogue({}, true));
  EXPECT_EQ(r.err, "Error: end of input before the name of file (X). Exiting...\n");
  EXPECT_EQ(dir.listing().size(), 4u);
}

}  // namespace
}  // namespace app_test

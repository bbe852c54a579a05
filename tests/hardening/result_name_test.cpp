// What may stand at the result name. An input series under it (the same name, a hard link or
// a symbolic link: the same device and inode) is refused before any run and left as it was;
// a symbolic link there is replaced by the report, never followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"

namespace app_test {
namespace {


TEST(ResultName, AnInputUnderTheResultNameIsRefusedBeforeAnyRun) {
  enum class Link { none, hard, symbolic };  // x_y.out made a link to the input file
  struct Case {
    const char* label;
    const ProgramUnderTest& program;
    const char* names[4];  // the names typed for X, Y, Q, U
    Link link;
    const char* linked;  // the input file of the link
    const char* input;   // the label in the message
  };
  const Case cases[] = {
      {"Q named like the result", kNlgc, {"x.txt", "y.txt", "x_y.out"}, Link::none, "", "Q"},
      {"U named like the result", kNlgc4vars, {"x.txt", "y.txt", "q.txt", "x_y.out"},
       Link::none, "", "U"},
      {"result a hard link of Y", kNlgc, {"x.txt", "y.txt", "q.txt"}, Link::hard, "y.txt", "Y"},
      {"result a symbolic link to X", kNlgc4vars, {"x.txt", "y.txt", "q.txt", "u.txt"},
       Link::symbolic, "x.txt", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Workdir dir;
    std::string typed;
    for (int s = 0; s < c.program.series; ++s) {
      dir.write(c.names[s], random_series(20, 300 + s));
      typed += std::string(c.names[s]) + "\n";
    }
    const std::string result = dir.path() + "/x_y.out";
    if (c.link == Link::hard) {
      ASSERT_EQ(::link((dir.path() + "/" + c.linked).c_str(), result.c_str()), 0);
    } else if (c.link == Link::symbolic) {
      ASSERT_EQ(::symlink(c.linked, result.c_str()), 0);
    }
    const std::vector<std::string> before = dir.listing();

    const Outcome r = dir.run(c.program.path, typed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dialogue(std::vector<int>(c.program.series, 20)));
    EXPECT_EQ(r.err, std::string("Error: result file x_y.out is the same file as input file (") +
                         c.input + "). Exiting...\n");
    EXPECT_EQ(dir.listing(), before);
    for (int s = 0; s < c.program.series; ++s)
      EXPECT_EQ(dir.read(c.names[s]), random_series(20, 300 + s)) << c.names[s];
  }
}

// The rename puts the report in the link's place: the file the link pointed to, even one that
// cannot take a byte, is never written.
TEST(ResultName, ASymbolicLinkAtTheResultNameIsReplacedNotFollowed) {
  Workdir ordinary;
  for (int s = 0; s < 3; ++s) ordinary.write(kSeriesNames[s], random_series(20, 400 + s));
  ASSERT_EQ(ordinary.run(kNlgc.path, typed_names(3)).status, 0);
  const std::string report = ordinary.read("x_y.out").value_or("");

  for (const char* target : {"kept.txt", "/dev/full"}) {
    SCOPED_TRACE(target);
    Workdir dir;
    for (int s = 0; s < 3; ++s) dir.write(kSeriesNames[s], random_series(20, 400 + s));
    dir.write("kept.txt", "older result\n");
    ASSERT_EQ(::symlink(target, (dir.path() + "/x_y.out").c_str()), 0);
    const Outcome r = dir.run(kNlgc.path, typed_names(3));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("x_y.out"), report);
    EXPECT_EQ(dir.read("kept.txt"), "older result\n");
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"kept.txt", "q.txt", "x.txt", "x_y.out",
                                                       "y.txt"}));
  }
}

}  // namespace
}  // namespace app_test

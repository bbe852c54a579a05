// What may stand at the result name. An input series under it (the same name, a hard link or
// a symbolic link: the same device and inode) is refused before any run and left as it was;
// a symbolic link there is followed and kept; a device or FIFO there is written into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// What a symbolic link at the result name leads to gets the report, and the link stays: a
// file (replaced beside itself, in one step), a name with nothing there yet, a device. A device
// is written into, never replaced: /dev/null takes the report, /dev/full refuses it with the
// write error.
TEST(ResultName, ASymbolicLinkAtTheResultNameIsFollowedAndKept) {
  Workdir ordinary;
  for (int s = 0; s < 3; ++s) ordinary.write(kSeriesNames[s], random_series(20, 400 + s));
  ASSERT_EQ(ordinary.run(kNlgc.path, typed_names(3)).status, 0);
  const std::string report = ordinary.read("x_y.out").value_or("");

  struct Case {
    const char* label;
    const char* link;    // the target of x_y.out
    const char* second;  // if given, sub/second is a link to kept.txt (beside it)
    const char* written;  // the name that ends with the report, "" for none
    int status;
  };
  const Case cases[] = {
      {"a file", "kept.txt", nullptr, "kept.txt", 0},
      {"a link in another folder to a file", "sub/second", "kept.txt", "sub/kept.txt", 0},
      {"nothing yet", "new.txt", nullptr, "new.txt", 0},
      {"/dev/null", "/dev/null", nullptr, "", 0},
      {"/dev/full", "/dev/full", nullptr, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Workdir dir;
    for (int s = 0; s < 3; ++s) dir.write(kSeriesNames[s], random_series(20, 400 + s));
    dir.write("kept.txt", "older result\n");
    dir.make_directory("sub");
    dir.write("sub/kept.txt", "older result\n");
    if (c.second != nullptr) {
      ASSERT_EQ(::symlink(c.second, (dir.path() + "/sub/second").c_str()), 0);
    }
    ASSERT_EQ(::symlink(c.link, (dir.path() + "/x_y.out").c_str()), 0);
    const std::vector<std::string> before = dir.listing();

    const Outcome r = dir.run(kNlgc.path, typed_names(3));
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.err, "Error: unable to write file x_y.out. Exiting...\n");
    }
    char target[256] = {};
    ASSERT_GT(::readlink((dir.path() + "/x_y.out").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, c.link);
    for (const char* name : {"kept.txt", "sub/kept.txt", "new.txt"}) {
      if (std::string(name) == c.written) {
        EXPECT_EQ(dir.read(name), report) << name;
      } else if (std::string(name) != "new.txt") {
        EXPECT_EQ(dir.read(name), "older result\n") << name;
      }
    }
    std::vector<std::string> after = before;  // no temporary file is left, in sub/ either
    if (std::string(c.written) == "new.txt") after.push_back("new.txt");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(dir.listing(), after);
    for (const char* device : {"/dev/null", "/dev/full"}) {
      struct stat st;
      ASSERT_EQ(::stat(device, &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
  }
}

// A FIFO at the result name is written into, not replaced: its reader receives the report
// byte for byte, and the FIFO stays.
TEST(ResultName, AFifoAtTheResultNameReceivesTheReport) {
  Workdir ordinary;
  for (int s = 0; s < 3; ++s) ordinary.write(kSeriesNames[s], random_series(20, 500 + s));
  ASSERT_EQ(ordinary.run(kNlgc.path, typed_names(3)).status, 0);
  const std::string report = ordinary.read("x_y.out").value_or("");
  ASSERT_LT(report.size(), 4096u);  // the pipe holds it all while the program runs

  Workdir dir;
  for (int s = 0; s < 3; ++s) dir.write(kSeriesNames[s], random_series(20, 500 + s));
  const std::string fifo = dir.path() + "/x_y.out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // opened before the writer
  ASSERT_GE(reader, 0);
  const Outcome r = dir.run(kNlgc.path, typed_names(3));
  EXPECT_EQ(r.status, 0) << r.err;
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(got));
  ::close(reader);
  EXPECT_EQ(received, report);
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(dir.listing(), (std::vector<std::string>{"q.txt", "x.txt", "x_y.out", "y.txt"}));
}

}  // namespace
}  // namespace app_test

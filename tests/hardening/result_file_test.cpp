// The result file's own failure paths: a write or a close that the system refuses makes the
// call fail and removes the temporary file, so that a broken report is never taken for a
// complete one and an older result stays. The descriptor is closed behind the stream's back,
// as a failing device or network file system would refuse it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"
#include "result_file.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;

// The descriptor of the file at path in this process.
int descriptor_of(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target == path) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

TEST(ResultFile, AFailedCloseOrWriteIsReportedAndTheFileRemoved) {
  for (bool fail_at_close : {true, false}) {
    SCOPED_TRACE(fail_at_close ? "close" : "write");
    Workdir dir;
    dir.write("x_y.out", "older result\n");
    const fs::path path = fs::canonical(dir.path()) / "x_y.out";
    {
      nlgc_app::ResultFile file;
      ASSERT_TRUE(file.open(path.c_str()));
      ASSERT_TRUE(file.write("file 1: x\n"));
      EXPECT_EQ(dir.listing().size(), 2u);  // the older result and the temporary file
      const int fd = descriptor_of(file.temporary_name());
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::close(fd), 0);
      if (fail_at_close) {
        EXPECT_FALSE(file.finish());
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"x_y.out"});
      } else {
        EXPECT_FALSE(file.write("file 2: y\n"));
      }
    }  // a file that was not finished goes with its object
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"x_y.out"});
    EXPECT_EQ(dir.read("x_y.out"), "older result\n");
  }
}

// The report appears under the result name only at finish(), in one step, under a hidden
// name beside it until then.
TEST(ResultFile, AFinishedFileReplacesTheOlderOneInOneStep) {
  Workdir dir;
  dir.write("x_y.out", "older result\n");
  const std::string path = dir.path() + "/x_y.out";
  {
    nlgc_app::ResultFile file;
    ASSERT_TRUE(file.open(path.c_str()));
    ASSERT_TRUE(file.write("file 1: x\n"));
    EXPECT_EQ(fs::path(file.temporary_name()),
              fs::path(dir.path()) / (".x_y.out." + std::to_string(::getpid()) + ".tmp"));
    EXPECT_EQ(dir.read("x_y.out"), "older result\n");
    ASSERT_TRUE(file.finish());
  }
  EXPECT_EQ(dir.listing(), std::vector<std::string>{"x_y.out"});
  EXPECT_EQ(dir.read("x_y.out"), "file 1: x\n");
}

}  // namespace
}  // namespace app_test

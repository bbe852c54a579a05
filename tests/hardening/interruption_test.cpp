// A run of the shipped program killed while it computes, with an older result of the same
// name in the folder: the older result stays as it was. SIGINT, SIGTERM and SIGHUP remove the
// temporary file and end the program with status 1 and an error line; after SIGKILL, which no
// program can catch, only the temporary file may remain.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"

namespace app_test {
namespace {

// Waits until the program has made the file, and says whether it did; false once the program
// has ended without it or after a minute (when the runner's alarm ends the program anyway).
bool appears(const Workdir& dir, const std::string& name, pid_t pid) {
  for (int tries = 0; tries < 60000; ++tries) {
    if (dir.exists(name)) return true;
    siginfo_t info = {};
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return dir.exists(name);
    ::usleep(1000);
  }
  return false;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Interruption, AnOlderResultOutlivesEverySignal) {
  struct Case {
    int signal;
    const ProgramUnderTest& program;
    const char* message;  // nullptr: the signal cannot be caught
  };
  const Case cases[] = {
      {SIGINT, kNlgc, "Error: interrupted by signal 2 (Interrupt). Exiting...\n"},
      {SIGTERM, kNlgc4vars, "Error: interrupted by signal 15 (Terminated). Exiting...\n"},
      {SIGHUP, kNlgc, "Error: interrupted by signal 1 (Hangup). Exiting...\n"},
      {SIGKILL, kNlgc4vars, nullptr},
  };
  // Series at the capacity on one thread: the first run alone lasts seconds, far longer than
  // the program takes to read its files and write the header.
  constexpr int kN = 15000;
  const char* const names[] = {"x.txt", "y.txt", "q.txt", "u.txt"};
  std::vector<std::string> texts;
  for (int s = 0; s < 4; ++s) texts.push_back(random_series(kN, 100 + s));

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program.name) + " " + ::strsignal(c.signal));
    Workdir dir;
    for (int s = 0; s < 4; ++s) dir.write(names[s], texts[s]);
    dir.write("x_y.out", "older result\n");
    const std::vector<std::string> before = dir.listing();

    Launch one_thread;
    one_thread.environment = {"OMP_NUM_THREADS=1"};
    Running program = dir.start(c.program.path, typed_names(c.program.series), one_thread);
    const std::string temporary = ".x_y.out." + std::to_string(program.pid()) + ".tmp";
    ASSERT_TRUE(appears(dir, temporary, program.pid()));
    ASSERT_EQ(::kill(program.pid(), c.signal), 0);
    const Outcome r = program.wait();

    EXPECT_EQ(r.out, dialogue(std::vector<int>(c.program.series, kN)));
    EXPECT_EQ(dir.read("x_y.out"), "older result\n");
    if (c.message != nullptr) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(ends_with(r.err, c.message)) << r.err;
      EXPECT_EQ(dir.listing(), before);
    } else {
      EXPECT_EQ(r.signal, SIGKILL);
      std::vector<std::string> left = dir.listing();
      left.erase(std::remove(left.begin(), left.end(), temporary), left.end());
      EXPECT_EQ(left, before);
    }
  }
}

}  // namespace
}  // namespace app_test

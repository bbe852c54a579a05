// Runs a built program as a user would: in its own temporary directory, the file names piped
// in on standard input, standard output, standard error and the exit status captured.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace app_test {

struct Outcome {
  int status = -1;  // exit status; -1 if the program did not exit normally
  int signal = 0;   // the signal that ended the program, if one did
  std::string out;  // standard output
  std::string err;  // standard error
};

// How a program is started, besides its standard input. SIGINT, SIGTERM, SIGHUP and SIGPIPE
// always start at their default handling, whatever the test runner ignores.
struct Launch {
  std::vector<std::string> args;
  std::vector<std::string> environment;  // NAME=VALUE, added to the test's own
  int closed_descriptor = -1;  // 0, 1 or 2: closed when the program starts
  int broken_pipe = -1;        // 1 or 2: a pipe whose reading end is closed
  // Bytes (RLIMIT_FSIZE, SIGXFSZ ignored): a full disk. Standard output and error are
  // then read through pipes, since the limit holds for every file the program writes.
  long long file_size_limit = -1;
  // Bytes of address space (RLIMIT_AS): threads whose stacks do not fit cannot start.
  long long address_space_limit = -1;
};

// A program started by Workdir::start. Killed and reaped if it is not waited for.
class Running {
 public:
  Running(const std::string& cwd, const std::string& program, const std::string& input,
          const Launch& launch);
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the program to end; what it wrote until then.
  Outcome wait();

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  std::FILE* in_;
  std::FILE* out_ = nullptr;  // standard output and error in temporary files,
  std::FILE* err_ = nullptr;
  int out_pipe_ = -1;  // or read through these pipes
  int err_pipe_ = -1;
};

// A fresh directory under the test's temporary folder, removed with the object.
class Workdir {
 public:
  Workdir();
  ~Workdir();
  Workdir(const Workdir&) = delete;
  Workdir& operator=(const Workdir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file, creating the directories of its name as needed.
  void write(const std::string& name, const std::string& text) const;
  void make_directory(const std::string& name) const;
  std::optional<std::string> read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names of all entries (recursively), relative to the directory, sorted.
  std::vector<std::string> listing() const;

  // Runs program with cwd = this directory and the given standard input. A program that
  // hangs is killed after a minute and reported with status -1.
  Outcome run(const std::string& program, const std::string& input,
              const std::vector<std::string>& args = {}) const;
  // The same, started and left running.
  Running start(const std::string& program, const std::string& input,
                const Launch& launch = {}) const;

 private:
  std::string path_;
};

// One value per line, written with all the digits a double needs.
std::string series_text(const std::vector<double>& values);

// N values in (0, 1) drawn from the seed, as series_text: the same on every machine.
std::string random_series(int N, std::uint64_t seed);

// The names of the four series files, in the order the programs ask for them.
inline const char* const kSeriesNames[] = {"x.txt", "y.txt", "q.txt", "u.txt"};

// x.txt, y.txt, q.txt and u.txt of N random values each, from seeds seed, seed + 1, ...
void write_random_series(const Workdir& dir, int N, std::uint64_t seed);

// A run on four series files x.txt, y.txt, q.txt and u.txt (nlgc reads the first three):
// what the program wrote, and the result file x_y.out it left.
struct Report {
  Outcome outcome;
  std::string file;
};
Report run_on_series(const std::string& program, const std::vector<std::string>& texts);

// Whether the signs that NaNs print with must agree. They must wherever a run's NaNs share one
// sign; where NaNs of both signs meet in a run, which one the pair loops carry depends on the
// order of their operands, which the literal computation and the implementations differ in.
enum class NanSigns { compared, ignored };

// The shipped program's run must equal the reference core's, byte for byte (but for the signs
// of NaNs, when ignored), and both must complete.
void expect_same_report(const Report& actual, const Report& expected,
                        NanSigns signs = NanSigns::compared);

}  // namespace app_test

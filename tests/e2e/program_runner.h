// Runs a built program as a user would: in its own temporary directory, the file names piped
// in on standard input, standard output, standard error and the exit status captured.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
  int status = -1;  // exit status; -1 if the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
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

 private:
  std::string path_;
};

// One value per line, written with all the digits a double needs.
std::string series_text(const std::vector<double>& values);

// A run on four series files x.txt, y.txt, q.txt and u.txt (nlgc reads the first three):
// what the program wrote, and the result file x_y.out it left.
struct Report {
  Outcome outcome;
  std::string file;
};
Report run_on_series(const std::string& program, const std::vector<std::string>& texts);

// The sign of a NaN is not part of the result (which operand's NaN propagates is the
// compiler's choice), so "-nan" and "nan" count as the same text.
std::string without_nan_sign(std::string text);

// The shipped program's run must equal the reference core's, byte for byte but for the sign
// of NaNs, and both must complete.
void expect_same_report(const Report& actual, const Report& expected);

}  // namespace e2e

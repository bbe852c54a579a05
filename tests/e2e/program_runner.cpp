/*
 * Runs a program as a child process in a throwaway directory and gathers what it leaves behind:
 * exit status, both output streams and files. A test fills a Workdir, calls run, then reads the
 * results before the object goes, since its destructor deletes the whole tree. run_on_series wraps
 * that path for one fixed set of file names, and expect_same_report compares two such results.
 */
#include "program_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The child writes through a descriptor that shares its offset with f, so the position is at the
// end of the output until the rewind.
std::string slurp(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  return text;
}

}  // namespace

Workdir::Workdir() {
  std::string pattern = (fs::path(::testing::TempDir()) / "nlgc_e2e_XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real directory name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Workdir::~Workdir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void Workdir::write(const std::string& name, const std::string& text) const {
  fs::create_directories((fs::path(path_) / name).parent_path());
  std::ofstream(fs::path(path_) / name, std::ios::binary) << text;
}

void Workdir::make_directory(const std::string& name) const {
  fs::create_directories(fs::path(path_) / name);
}

std::optional<std::string> Workdir::read(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Workdir::exists(const std::string& name) const {
  // symlink_status does not follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(fs::path(path_) / name));
}

std::vector<std::string> Workdir::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(path_))
    names.push_back(fs::relative(entry.path(), path_).string());
  std::sort(names.begin(), names.end());
  return names;
}

Outcome Workdir::run(const std::string& program, const std::string& input,
                     const std::vector<std::string>& args) const {
  // Temporary files rather than pipes: no deadlock whatever the program reads or writes.
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  // The flush must come before the fork: the child reads the file itself, not this process's
  // buffer.
  std::fflush(in);
  std::rewind(in);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  Outcome outcome;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Since the directory changes before execv, a relative program path would be resolved inside
    // path_. A failure of either call shows up as exit status 127.
    if (::chdir(path_.c_str()) != 0) ::_exit(127);
    ::dup2(::fileno(in), 0);
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(err), 2);
    ::alarm(60);  // survives exec: a hanging program is killed
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  // A failed fork or a death by signal leaves status at -1.
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
    outcome.status = WEXITSTATUS(wstatus);
  outcome.out = slurp(out);
  outcome.err = slurp(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return outcome;
}

std::string series_text(const std::vector<double>& values) {
  std::string text;
  char buffer[64];
  for (double v : values) {
    std::snprintf(buffer, sizeof buffer, "%.17g\n", v);
    text += buffer;
  }
  return text;
}

Report run_on_series(const std::string& program, const std::vector<std::string>& texts) {
  Workdir dir;
  const char* names[] = {"x.txt", "y.txt", "q.txt", "u.txt"};
  for (std::size_t s = 0; s < texts.size() && s < 4; ++s) dir.write(names[s], texts[s]);
  Report r{dir.run(program, "x.txt y.txt q.txt u.txt\n"), ""};
  r.file = dir.read("x_y.out").value_or("<no result file>");
  return r;
}

std::string without_nan_sign(std::string text) {
  // Each pass drops one minus sign, so the loop ends; "--nan" becomes "-nan", then "nan".
  for (std::size_t at; (at = text.find("-nan")) != std::string::npos;) text.erase(at, 1);
  return text;
}

void expect_same_report(const Report& actual, const Report& expected) {
  // A failed reference run returns here, so its output is never compared.
  ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
  EXPECT_EQ(actual.outcome.status, 0);
  EXPECT_EQ(actual.outcome.out, expected.outcome.out);
  EXPECT_EQ(without_nan_sign(actual.outcome.err), without_nan_sign(expected.outcome.err));
  EXPECT_EQ(without_nan_sign(actual.file), without_nan_sign(expected.file));
}

}  // namespace e2e

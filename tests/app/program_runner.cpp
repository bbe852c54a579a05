/*
 * Launches a program in a private temporary directory and collects its exit status, its output and
 * the files it leaves. Workdir creates and removes the directory and starts programs in it. The
 * Running constructor sets up the redirections, then forks and executes; wait() reaps the child
 * and gathers what it wrote, through temporary files or, under a file size limit, through pipes.
 * The remaining functions generate input series and compare the reports of two runs.
 */
#include "program_runner.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace app_test {

namespace fs = std::filesystem;

namespace {

std::string slurp(std::FILE* f) {
  std::string text;
  // The child writes through a duplicate of this descriptor, which shares its file offset, so the
  // position stands at the end of the output until it is reset.
  std::rewind(f);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  return text;
}

}  // namespace

Workdir::Workdir() {
  std::string pattern = (fs::path(::testing::TempDir()) / "nlgc_app_XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Workdir::~Workdir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void Workdir::write(const std::string& name, const std::string& text) const {
  fs::create_directories((fs::path(path_) / name).parent_path());
  // The temporary stream is closed at the end of this statement, so the text has left its buffer
  // before a program is started.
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
  // symlink_status looks at the entry itself, so a link whose target is missing still counts as
  // existing.
  return fs::exists(fs::symlink_status(fs::path(path_) / name));
}

std::vector<std::string> Workdir::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(path_))
    names.push_back(entry.path().lexically_relative(path_).string());  // links not followed
  std::sort(names.begin(), names.end());
  return names;
}

Outcome Workdir::run(const std::string& program, const std::string& input,
                     const std::vector<std::string>& args) const {
  Launch launch;
  launch.args = args;
  return start(program, input, launch).wait();
}

Running Workdir::start(const std::string& program, const std::string& input,
                       const Launch& launch) const {
  // Running cannot be copied; returning it as a temporary builds it directly in the caller's
  // object.
  return Running(path_, program, input, launch);
}

Running::Running(const std::string& cwd, const std::string& program, const std::string& input,
                 const Launch& launch) {
  // Temporary files rather than pipes wherever the limit allows: no deadlock whatever the
  // program reads or writes.
  in_ = std::tmpfile();
  // In both modes element 1 is the descriptor the child writes to; element 0 is used only with
  // pipes.
  int out_ends[2] = {-1, -1}, err_ends[2] = {-1, -1};
  if (launch.file_size_limit >= 0) {
    if (::pipe(out_ends) != 0 || ::pipe(err_ends) != 0) throw std::runtime_error("pipe failed");
    out_pipe_ = out_ends[0];
    err_pipe_ = err_ends[0];
  } else {
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    if (out_ == nullptr || err_ == nullptr) throw std::runtime_error("tmpfile failed");
    out_ends[1] = ::fileno(out_);
    err_ends[1] = ::fileno(err_);
  }
  if (in_ == nullptr) throw std::runtime_error("tmpfile failed");
  std::fwrite(input.data(), 1, input.size(), in_);
  // Flushing puts the input into the file before the fork, and the rewind resets the offset that
  // the child inherits; without it the program would start reading at the end.
  std::fflush(in_);
  std::rewind(in_);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipe_ends[2] = {-1, -1};
  if (launch.broken_pipe >= 0 && ::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");

  pid_ = ::fork();
  if (pid_ == 0) {
    // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
    // test process.
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::dup2(::fileno(in_), 0);
    ::dup2(out_ends[1], 1);
    ::dup2(err_ends[1], 2);
    if (out_pipe_ >= 0) {
      for (int fd : {out_ends[0], out_ends[1], err_ends[0], err_ends[1]}) ::close(fd);
    }
    // Ignored signals stay ignored across exec, so the defaults must be restored here. SIGXFSZ
    // below relies on the same inheritance.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, SIG_DFL);
    for (const std::string& setting : launch.environment) {
      // Splits at the first '=', so A=b=c sets A to b=c.
      const std::size_t eq = setting.find('=');
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    // Comes after the redirections above, so the broken pipe replaces the output file on that
    // descriptor.
    if (launch.broken_pipe >= 0) {
      ::close(pipe_ends[0]);
      ::dup2(pipe_ends[1], launch.broken_pipe);
      ::close(pipe_ends[1]);
    }
    if (launch.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                         static_cast<rlim_t>(launch.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // With the signal ignored, a write beyond the limit returns an error to the program instead
      // of killing it.
      std::signal(SIGXFSZ, SIG_IGN);
    }
    if (launch.address_space_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(launch.address_space_limit),
                         static_cast<rlim_t>(launch.address_space_limit)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (launch.closed_descriptor >= 0) ::close(launch.closed_descriptor);
    ::alarm(60);  // survives exec: a hanging program is killed
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // The reading end goes before the program can write: every write to the pipe fails.
  if (pipe_ends[0] >= 0) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
  }
  // drain() sees end of file only when no writing end is left open, so the parent gives up its
  // copies.
  if (out_pipe_ >= 0) {
    ::close(out_ends[1]);
    ::close(err_ends[1]);
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

namespace {

// Reads both pipes to their end, whichever the program writes first.
void drain(int out_fd, int err_fd, std::string* out, std::string* err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {out, err};
  int open_ends = 2;
  while (open_ends > 0 && ::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors, which is how a finished pipe is retired. Any event leads
      // to a read, since a hang-up may arrive without POLLIN.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        fds[i].fd = -1;
        --open_ends;
      }
    }
  }
}

}  // namespace

Outcome Running::wait() {
  Outcome outcome;
  // Pipes are emptied before waitpid, because a child blocked on a full pipe would never exit.
  // Only the first call reports a status; a later one leaves it at -1.
  if (out_pipe_ >= 0 && !waited_) drain(out_pipe_, err_pipe_, &outcome.out, &outcome.err);
  int wstatus = 0;
  if (!waited_ && ::waitpid(pid_, &wstatus, 0) == pid_) {
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) outcome.signal = WTERMSIG(wstatus);
  }
  waited_ = true;
  if (out_ != nullptr) {
    outcome.out = slurp(out_);
    outcome.err = slurp(err_);
  }
  return outcome;
}

Running::~Running() {
  if (!waited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::fclose(in_);
  if (out_ != nullptr) {
    std::fclose(out_);
    std::fclose(err_);
  } else {
    ::close(out_pipe_);
    ::close(err_pipe_);
  }
}

std::string series_text(const std::vector<double>& values) {
  std::string text;
  char buffer[64];
  for (double v : values) {
    // 17 significant digits are enough to read back the same double.
    std::snprintf(buffer, sizeof buffer, "%.17g\n", v);
    text += buffer;
  }
  return text;
}

std::string random_series(int N, std::uint64_t seed) {
  std::vector<double> values;
  for (int t = 0; t < N; ++t) {
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);  // splitmix64
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift keeps 53 bits, which a double holds exactly. The added half keeps zero out: z = 0
    // gives 2^-54.
    values.push_back((static_cast<double>(z >> 11) + 0.5) * 0x1p-53);
  }
  return series_text(values);
}

void write_random_series(const Workdir& dir, int N, std::uint64_t seed) {
  for (int s = 0; s < 4; ++s) dir.write(kSeriesNames[s], random_series(N, seed + s));
}

Report run_on_series(const std::string& program, const std::vector<std::string>& texts) {
  Workdir dir;
  const char* names[] = {"x.txt", "y.txt", "q.txt", "u.txt"};
  for (std::size_t s = 0; s < texts.size() && s < 4; ++s) dir.write(names[s], texts[s]);
  Report r{dir.run(program, "x.txt y.txt q.txt u.txt\n"), ""};
  // The placeholder keeps a missing result file distinct from an empty one.
  r.file = dir.read("x_y.out").value_or("<no result file>");
  return r;
}

std::string without_nan_sign(std::string text) {
  // Removes just the minus, so "-nan" becomes "nan"; each pass shortens the text, so the loop
  // ends.
  for (std::size_t at; (at = text.find("-nan")) != std::string::npos;) text.erase(at, 1);
  return text;
}

void expect_same_report(const Report& actual, const Report& expected, NanSigns signs) {
  // A failed reference run ends the comparison here, while the checks below all run and report
  // separately.
  ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
  EXPECT_EQ(actual.outcome.status, 0);
  EXPECT_EQ(actual.outcome.out, expected.outcome.out);
  const auto text = [&](const std::string& t) {
    return signs == NanSigns::compared ? t : without_nan_sign(t);
  };
  EXPECT_EQ(text(actual.outcome.err), text(expected.outcome.err));
  EXPECT_EQ(text(actual.file), text(expected.file));
}

}  // namespace app_test

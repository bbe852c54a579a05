// Fuzzes the whole dialogue of both programs up to the header (names, series files, counts,
// result name, result file), through the driver. The test runner is a stand-in that computes
// nothing, so the four runs after the header cost only their warnings and report lines.
//
// Input: one byte choosing the program (even: nlgc, odd: nlgc_4vars), then the text typed on
// standard input, then any number of files, each a name and a content; the parts are
// separated by NUL bytes. A content of "<dir>" makes a directory instead of a file.
// The driver runs in a private temporary directory, emptied before every input; a '/'
// typed on standard input becomes '_', so that no name reaches outside that directory.
//
// Checked on every input, besides the sanitizers: the exit status is 0 or 1; status 1 ends
// standard error with one "Error: ... Exiting..." line and leaves no file behind that the
// input did not make; status 0 writes no error message.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "test_runner.h"

namespace fs = std::filesystem;

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Announces and ends the four runs with a fixed result, as the library's four runs do.
void idle_four_tests(const nlgc_app::FourTests&, const std::function<void(int)>& before,
                     const std::function<void(int, const nlgc::Result&)>& after) {
  for (int run = 0; run < 4; ++run) {
    before(run);
    after(run, nlgc::Result{});
  }
}
const nlgc_app::TestRunner kIdleRunner{&idle_four_tests};

const nlgc_app::Program kPrograms[2] = {nlgc_app::kNlgcProgram, nlgc_app::kNlgc4varsProgram};

fs::path work_dir;
fs::path start_dir;
std::FILE* null_out = nullptr;

std::vector<std::string> split_at_nul(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back().push_back(static_cast<char>(data[i]));
  }
  return parts;
}

bool creatable(const std::string& name) {
  return !name.empty() && name.size() < 128 && name.find('/') == std::string::npos &&
         name != "." && name != "..";
}

std::set<std::string> listing() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_dir))
    names.insert(entry.path().filename().string());
  return names;
}

std::string contents(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "nlgc_fuzz_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  work_dir = pattern;
  null_out = std::fopen("/dev/null", "w");
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(work_dir, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const nlgc_app::Program& program = kPrograms[data[0] & 1];
  std::vector<std::string> parts = split_at_nul(data + 1, size - 1);

  for (const auto& entry : fs::directory_iterator(work_dir)) fs::remove_all(entry.path());
  for (std::size_t p = 1; p + 1 < parts.size(); p += 2) {
    const std::string& name = parts[p];
    if (!creatable(name)) continue;
    std::error_code ignored;
    fs::remove_all(work_dir / name, ignored);
    if (parts[p + 1] == "<dir>")
      fs::create_directory(work_dir / name);
    else
      std::ofstream(work_dir / name, std::ios::binary) << parts[p + 1];
  }
  const std::set<std::string> made = listing();

  std::string typed = parts[0];
  for (char& c : typed)
    if (c == '/') c = '_';
  std::FILE* in = std::tmpfile();
  std::FILE* err = std::tmpfile();
  check(in != nullptr && err != nullptr);
  std::fwrite(typed.data(), 1, typed.size(), in);
  std::rewind(in);

  // Only while the driver runs: libFuzzer's own paths (corpus, crash files) stay relative
  // to the folder it was started in.
  start_dir = fs::current_path();
  fs::current_path(work_dir);
  const int status = nlgc_app::drive(program, kIdleRunner, nlgc_app::Console{in, null_out, err});
  fs::current_path(start_dir);
  std::fflush(err);
  const std::string message = contents(err);
  std::fclose(in);
  std::fclose(err);

  check(status == 0 || status == 1);
  if (status == 1) {
    const std::size_t last = message.rfind('\n', message.size() >= 2 ? message.size() - 2 : 0);
    const std::string last_line = message.substr(last == std::string::npos ? 0 : last + 1);
    check(last_line.rfind("Error: ", 0) == 0);
    const std::string ending = "Exiting...\n";
    check(last_line.size() > ending.size() &&
          last_line.compare(last_line.size() - ending.size(), ending.size(), ending) == 0);
    check(listing() == made);
  } else {
    check(message.find("Error: ") == std::string::npos);
  }
  return 0;
}

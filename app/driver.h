// The driver shared by nlgc and nlgc_4vars: the console dialogue, the series files, the four
// test runs and the report. The two programs differ only in the number of conditioning
// series; the library's default rule gives each its bandwidths.
#pragma once

#include <cstdio>

#include "standard_streams.h"
#include "test_runner.h"

namespace nlgc_app {

// Capacity of every series, and the lag of every run (printed in every result line).
inline constexpr int kMaxValues = 15000;
inline constexpr int kLag = 1;

struct Program {
  int conditioning;  // number of conditioning series: 1 (Q) or 2 (Q and U)
};
inline constexpr Program kNlgcProgram{1};
inline constexpr Program kNlgc4varsProgram{2};

// The three streams of the dialogue and the report.
struct Console {
  std::FILE* in;   // the file names
  std::FILE* out;  // prompts and count lines
  std::FILE* err;  // bandwidth line, report lines, warnings and error messages
};

// Runs the whole program with the given test runner and returns the exit status: 0 after the
// fourth run, 1 after any error (its one-line message is on io.err, no new result file is
// left behind and an older one stays). The programs run it on stdin, stdout and stderr,
// prepared first; the fuzz target on streams of its own.
int drive(const Program& program, const TestRunner& runner, const Console& io);

inline int drive(const Program& program, const TestRunner& runner) {
  prepare_standard_streams();
  return drive(program, runner, Console{stdin, stdout, stderr});
}

}  // namespace nlgc_app

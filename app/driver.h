// The driver shared by nlgc and nlgc_4vars: the console dialogue, the series files, the run
// setup, the four test runs and the report. The two programs differ only in the constants
// below, which their entry files pass in.
#pragma once

#include <cstdio>

#include "core_ops.h"
#include "standard_streams.h"

namespace nlgc {

// Capacity of every series, and the lag of every run (printed in every result line).
inline constexpr int Ndat = 15000;
inline constexpr int Mmax = 1;

// Factors of the two bandwidths, the same in both programs.
inline constexpr double C_EPS = 2.4;
inline constexpr double C_eps2 = 4.0;

struct Program {
  int conditioning;  // number of conditioning series: 1 (Q) or 2 (Q and U)
  double rate_EPS;   // exponent of the test bandwidth
  double rate_eps2;  // exponent of the sharpening bandwidth
};

// The three streams of the dialogue and the report.
struct Console {
  std::FILE* in;   // the file names
  std::FILE* out;  // prompts and count lines
  std::FILE* err;  // bandwidth line, report lines, warnings and error messages
};

// Runs the whole program with the given core and returns the exit status: 0 after the
// fourth run, 1 after any error (its one-line message is on io.err, no new result file is
// left behind and an older one stays). The programs run it on stdin, stdout and stderr,
// prepared first; the fuzz target on streams of its own.
int drive(const Program& program, const CoreOps& core, const Console& io);

inline int drive(const Program& program, const CoreOps& core) {
  prepare_standard_streams();
  return drive(program, core, Console{stdin, stdout, stderr});
}

}  // namespace nlgc

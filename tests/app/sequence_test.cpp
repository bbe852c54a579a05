// The run setup and the report, through the shipped entry files linked against the recording
// stand-in runner (recording_runner.cpp): what the driver hands to the four runs, the layout of
// the report with the warnings of unreliable variances, and the bandwidths and K for any N.
// How the four runs transform the series is the library's; the comparison with the literal
// reference covers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"
#include "recording_runner.h"
#include "reference/run_setup.h"

namespace app_test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of "key=" in a log line, up to the next blank.
std::string field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + key.size() + 2;
  return line.substr(begin, line.find(' ', begin) - begin);
}

std::string values_line(const char* label, const std::vector<double>& v) {
  std::string line = label;
  line += ":";
  char buffer[64];
  for (const double value : v) {
    std::snprintf(buffer, sizeof buffer, " %.17g", value);
    line += buffer;
  }
  return line;
}

// The result lines of the four runs, for the recording runner's fixed standardised values;
// the p-values are the upper normal tails of those values (1 - Phi(2.25) = 0.0122245,
// 1 - Phi(-1.5) = 0.9331928, 1 - Phi(3) = 0.0013499), not the runner's (it hands back 0). A
// NaN statistic gives "-nan": the tail of z <= 0 is taken at -z, which flips the NaN's sign.
const char* const kResultLines[4] = {
    "lX=lY=lQ=1, p_T2=0.012224 T_T2=2.250000, p_HJ=0.500000 T_HJ=-0.000000",
    "lX=lY=lQ=1, p_T2=-nan T_T2=nan, p_HJ=1.000000 T_HJ=-inf",
    "lX=lY=lQ=1, p_T2=0.000000 T_T2=inf, p_HJ=0.933193 T_HJ=-1.500000",
    "lX=lY=lQ=1, p_T2=0.000000 T_T2=123456.500000, p_HJ=0.001350 T_HJ=3.000000",
};

std::string variance_warning(const std::string& statistic) {
  return "Warning: the long-run variance of T_" + statistic +
         " is not positive or lies within its rounding error (too few observations?); T_" +
         statistic + " and p_" + statistic +
         " of the run above, and of later runs like it, are not meaningful.";
}

// The driver hands the four runs every series as read, all N values, in the order X, Y, Q
// and U, with the run-wide parameters.
TEST(Sequence, TheRunsReceiveEverySeriesAsRead) {
  const std::vector<double> X = {11, 12.5, -13, 14, 1e-300, 16}, Y = {21, 22, 23, 24, 25, 26},
                            Q = {31, 32, 33, 34, 35, -0.0}, U = {41, 42, 43, 44, 45, 46};
  static_assert(6 < nlgc_app::kLoggedValues, "the stand-in logs every value of these series");
  for (const ProgramUnderTest& program : {kNlgcRecording, kNlgc4varsRecording}) {
    SCOPED_TRACE(program.name);
    const bool with_u = program.series == 4;
    Workdir dir;
    dir.write("x.txt", series_text(X));
    dir.write("y.txt", series_text(Y));
    dir.write("q.txt", series_text(Q));
    dir.write("u.txt", series_text(U));
    const Outcome r = dir.run(program.path, typed_names(4));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> log = lines_of(dir.read("runner_calls.log").value_or(""));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].substr(0, 19), "run_four_tests N=6 ");
    EXPECT_EQ(field(log[0], "conditioning"), with_u ? "2" : "1");
    std::vector<std::string> expected = {log[0], values_line("x", X), values_line("y", Y),
                                         values_line("q", Q)};
    if (with_u) expected.push_back(values_line("u", U));
    EXPECT_EQ(log, expected);
  }
}

// The worked layout: 17 lines in the result file; on standard error the bandwidth line, the
// same 12 report lines and, right after the result line of the first run that flags it, one
// warning per unreliable variance (the stand-in flags T2 in runs 1 and 2, HJ in run 2).
// Standard output holds the dialogue alone.
TEST(Sequence, ReportHasTheWorkedLayout) {
  struct Case {
    const ProgramUnderTest& program;
    const char* epsilon;
    const char* presence;
  };
  for (const Case& c : {Case{kNlgcRecording, "epsilon=0.851889", "rate.txt"},
                        Case{kNlgc4varsRecording, "epsilon=0.922541", "rate.txt and vol.txt"}}) {
    SCOPED_TRACE(c.program.name);
    Workdir dir;
    // Four different series: identical ones would be warned of.
    const char* names[] = {"gdp.txt", "m2.txt", "rate.txt", "vol.txt"};
    for (int s = 0; s < 4; ++s) {
      std::vector<double> values;
      for (int t = 0; t < 500; ++t) values.push_back(t + 1000.0 * s);
      dir.write(names[s], series_text(values));
    }
    const Outcome r = dir.run(c.program.path, "gdp.txt m2.txt rate.txt vol.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dialogue(std::vector<int>(c.program.series, 500)));

    const std::string presence = std::string("(corrected for the presence of ") + c.presence +
                                 ")";
    const std::string hypotheses[4] = {
        "gdp does not granger cause m2 " + presence,
        "gdp does not granger cause m2 " + presence + " - UNIF ",
        "m2 does not granger cause gdp " + presence,
        "m2 does not granger cause gdp " + presence + " - UNIF ",
    };
    std::string file = std::string("file 1: gdp\nfile 2: m2\nseries length: 500\n") +
                       c.epsilon + "\n" + c.epsilon + "\n";
    std::string err = std::string(c.epsilon) + "\n";
    for (int run = 0; run < 4; ++run) {
      const std::string lines = "\n" + hypotheses[run] + "\n" + kResultLines[run] + "\n";
      file += lines;
      err += lines;
      if (run == 1) err += variance_warning("T2") + "\n";
      if (run == 2) err += variance_warning("HJ") + "\n";
    }
    EXPECT_EQ(dir.read("gdp_m2.out").value_or(""), file);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(lines_of(file).size(), 17u);
    EXPECT_EQ(lines_of(err).size(), 15u);
  }
}

// The bandwidths and K from N. The epsilon lines are the figures 2.4 N^rate to six decimals;
// the bandwidths must be exactly the literal reference's, since the last bits of the
// statistics depend on them.
TEST(Sequence, BandwidthsAndLagsFollowFromN) {
  struct Case {
    int N;
    const char* nlgc_epsilon;
    const char* nlgc_4vars_epsilon;
    int K;
  };
  const Case cases[] = {
      {15, "epsilon=1.528256", "epsilon=1.582247", 1},
      {500, "epsilon=0.851889", "epsilon=0.922541", 4},
      {624, "epsilon=0.821008", "epsilon=0.891627", 4},
      {625, "epsilon=0.820788", "epsilon=0.891408", 5},  // 625 = 5^4 exactly
      {15000, "epsilon=0.483277", "epsilon=0.546684", 11},
  };
  for (const Case& c : cases) {
    for (const ProgramUnderTest& program : {kNlgcRecording, kNlgc4varsRecording}) {
      SCOPED_TRACE(std::string(program.name) + " N=" + std::to_string(c.N));
      const bool four = program.series == 4;
      Workdir dir;
      for (const auto& name : {"x.txt", "y.txt", "q.txt", "u.txt"})
        dir.write(name, count_up(c.N));
      const Outcome r = dir.run(program.path, typed_names(4));
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(lines_of(r.err).at(0), four ? c.nlgc_4vars_epsilon : c.nlgc_epsilon);

      const std::string call = lines_of(dir.read("runner_calls.log").value_or("")).at(0);
      const nlgc_ref::RunSetup setup = nlgc_ref::run_setup(c.N, four ? 2 : 1);
      EXPECT_EQ(std::strtod(field(call, "bandwidth").c_str(), nullptr), setup.EPS);
      EXPECT_EQ(std::strtod(field(call, "sharpening_bandwidth").c_str(), nullptr), setup.eps2);
      EXPECT_EQ(field(call, "N"), std::to_string(c.N));
      EXPECT_EQ(field(call, "variance_lags"), std::to_string(c.K));
    }
  }
}

// The count counts values, whatever white space separates them; every value in the "%lf"
// syntax is taken.
TEST(Sequence, SeriesFilesAreReadAsValuesSeparatedByAnyWhiteSpace) {
  struct Case {
    const char* text;
    const char* values;  // as the runs receive them (x, all N values)
  };
  const Case cases[] = {
      {"1\n2\n3\n4\n5\n6\n", "x: 1 2 3 4 5 6"},
      {"1 2 3\n4 5 6", "x: 1 2 3 4 5 6"},
      {"\n\n  1\t2\r\n3\n\n4 5\f6\n\n\n\n", "x: 1 2 3 4 5 6"},
      {"1\v2 3    4 5 6   ", "x: 1 2 3 4 5 6"},
      {"+1.5e2 -0x1p-2 .5 5. 1E-3 -0", "x: 150 -0.25 0.5 5 0.001 -0"},
      {"inf -INFINITY nan 1e999 0X1.8P1 -1e-400", "x: inf -inf nan inf 3 -0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Workdir dir;
    dir.write("x.txt", c.text);
    dir.write("y.txt", count_up(6));
    dir.write("q.txt", count_up(6));
    const Outcome r = dir.run(kNlgcRecording.path, typed_names(3));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dialogue({6, 6, 6}));
    const auto log = lines_of(dir.read("runner_calls.log").value_or(""));
    ASSERT_GT(log.size(), 1u);
    EXPECT_EQ(log[1], c.values);
  }
}

// An allocation that fails before the first run (std::bad_alloc) or inside a run (the
// library's out-of-memory error, here in run 2 after two complete runs): the report so far
// stays on standard error, then the one error line; no result file is left.
TEST(Sequence, AFailedAllocationEndsWithItsMessageAndNoResultFile) {
  struct Case {
    const char* failure;  // the content of fail_allocation
    int complete_runs;
  };
  for (const Case& c : {Case{"", 0}, Case{"2", 2}}) {
    for (const ProgramUnderTest& program : {kNlgcRecording, kNlgc4varsRecording}) {
      SCOPED_TRACE(std::string(program.name) + " failing at '" + c.failure + "'");
      Workdir dir;
      for (const auto& name : {"x.txt", "y.txt", "q.txt", "u.txt"}) dir.write(name, count_up(9));
      dir.write("fail_allocation", c.failure);
      const Outcome r = dir.run(program.path, typed_names(4));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, dialogue(std::vector<int>(program.series, 9)));
      const std::vector<std::string> err = lines_of(r.err);
      ASSERT_GE(err.size(), 2u);
      EXPECT_EQ(err.front().substr(0, 8), "epsilon=");
      EXPECT_EQ(err.back(), "Error: out of memory. Exiting...");
      EXPECT_EQ(std::count_if(err.begin(), err.end(),
                              [](const std::string& line) { return line.rfind("lX=", 0) == 0; }),
                c.complete_runs);
      EXPECT_FALSE(dir.exists("x_y.out"));
    }
  }
}

}  // namespace
}  // namespace app_test

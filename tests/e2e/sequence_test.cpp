// The run setup and the test sequence, through the shipped entry files linked against the
// recording stand-in core (recording_core.cpp): what the core receives in each of the four
// runs, the layout of the report, and the bandwidths and lag weights for any N.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"
#include "recording_core.h"

namespace e2e {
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

std::string values_line(const char* label, const std::vector<double>& v, std::size_t count) {
  std::string line = label;
  line += ":";
  char buffer[64];
  for (std::size_t t = 0; t < count; ++t) {
    std::snprintf(buffer, sizeof buffer, " %.17g", v[t]);
    line += buffer;
  }
  return line;
}

std::vector<double> transformed(std::vector<double> v, std::size_t count, int mode) {
  for (std::size_t t = 0; t < count; ++t) v[t] = nlgc::recorded_transform(v[t], mode);
  return v;
}

std::vector<double> lead_of(const std::vector<double>& v) {
  return std::vector<double>(v.begin() + 1, v.end());
}

// The result lines of the four runs, for the recording core's fixed results.
const char* const kResultLines[4] = {
    "lX=lY=lQ=1, p_T2=0.012346 T_T2=2.250000, p_HJ=0.500000 T_HJ=-0.000000",
    "lX=lY=lQ=1, p_T2=nan T_T2=nan, p_HJ=1.000000 T_HJ=-inf",
    "lX=lY=lQ=1, p_T2=0.000000 T_T2=inf, p_HJ=1.000000 T_HJ=-1.500000",
    "lX=lY=lQ=1, p_T2=0.000000 T_T2=123456.500000, p_HJ=0.250000 T_HJ=3.000000",
};

// Every run gets n = N - 1 observations, each series as the driver's own working array
// (the lead the same array in both runs of a direction), in the roles of its direction.
// Run 2 sees what run 1 left in the arrays; run 3 starts from the raw values again, with the
// lead built from the raw X; the last value of each series is never touched.
TEST(Sequence, EachRunGetsItsRolesAndTheSeriesAsTheRunBeforeLeftThem) {
  const std::vector<double> X = {11, 12, 13, 14, 15, 16}, Y = {21, 22, 23, 24, 25, 26},
                            Q = {31, 32, 33, 34, 35, 36}, U = {41, 42, 43, 44, 45, 46};
  const std::size_t n = 5;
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
    const std::vector<std::string> log = lines_of(dir.read("core_calls.log").value_or(""));
    ASSERT_FALSE(log.empty());
    const std::string eps = field(log[0], "EPS");

    std::vector<std::string> expected = {log[0]};
    auto run = [&](int call, int mode, const char* arrays, const std::vector<double>& z,
                   const std::vector<double>& x, const std::vector<double>& y) {
      expected.push_back("testcaus " + std::to_string(call) + " count=5 EPS=" + eps +
                         " mode=" + std::to_string(mode) + " arrays=" + arrays +
                         (with_u ? ",4" : ""));
      const int before = mode == 0 ? -1 : 0;  // what the previous run did to the arrays
      auto as_left = [&](const std::vector<double>& v) {
        return before < 0 ? v : transformed(v, n, before);
      };
      expected.push_back(values_line("z", as_left(z), n));
      expected.push_back(values_line("x", as_left(x), n + 1));
      expected.push_back(values_line("y", as_left(y), n + 1));
      expected.push_back(values_line("q", as_left(Q), n + 1));
      if (with_u) expected.push_back(values_line("u", as_left(U), n + 1));
    };
    run(1, 0, "0,1,2,3", lead_of(Y), X, Y);
    run(2, 1, "0,1,2,3", lead_of(Y), X, Y);
    run(3, 0, "0,2,1,3", lead_of(X), Y, X);
    run(4, 1, "0,2,1,3", lead_of(X), Y, X);
    expected.push_back("release");
    EXPECT_EQ(log, expected);
  }
}

// The worked layout: 17 lines in the result file, 13 on standard error, standard output the
// dialogue alone.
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
    for (const char* name : {"gdp.txt", "m2.txt", "rate.txt", "vol.txt"})
      dir.write(name, count_up(500));
    const Outcome r = dir.run(c.program.path, "gdp.txt m2.txt rate.txt vol.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dialogue(std::vector<int>(c.program.series, 500)));

    const std::string presence = std::string("(corrected for the presence of ") + c.presence +
                                 ")";
    const std::vector<std::string> report = {
        "",
        "gdp does not granger cause m2 " + presence,
        kResultLines[0],
        "",
        "gdp does not granger cause m2 " + presence + " - UNIF ",
        kResultLines[1],
        "",
        "m2 does not granger cause gdp " + presence,
        kResultLines[2],
        "",
        "m2 does not granger cause gdp " + presence + " - UNIF ",
        kResultLines[3],
    };
    std::string file = std::string("file 1: gdp\nfile 2: m2\nseries length: 500\n") +
                       c.epsilon + "\n" + c.epsilon + "\n";
    std::string err = std::string(c.epsilon) + "\n";
    for (const std::string& line : report) {
      file += line + "\n";
      err += line + "\n";
    }
    EXPECT_EQ(dir.read("gdp_m2.out").value_or(""), file);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(lines_of(file).size(), 17u);
    EXPECT_EQ(lines_of(err).size(), 13u);
  }
}

// Bandwidths, sharpening multiplier, number of lags and lag weights from N. The epsilon
// lines are the figures 2.4 N^rate to six decimals; EPS, eps2 and C2 must be exactly the
// values of the formulas, since the core's last bits depend on them.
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

      const std::string install = lines_of(dir.read("core_calls.log").value_or("")).at(0);
      const double rate_EPS = four ? -0.153846 : -0.16666667;
      const double rate_eps2 = four ? -0.125 : -0.14285714;
      const double EPS = 2.4 * std::pow(static_cast<double>(c.N), rate_EPS);
      const double eps2 = 4.0 * std::pow(static_cast<double>(c.N), rate_eps2);
      const double C2 = (EPS * EPS) / ((eps2 + eps2) * eps2);
      EXPECT_EQ(std::strtod(field(install, "EPS").c_str(), nullptr), EPS);
      EXPECT_EQ(std::strtod(field(install, "eps2").c_str(), nullptr), eps2);
      EXPECT_EQ(std::strtod(field(install, "C2").c_str(), nullptr), C2);
      EXPECT_EQ(field(install, "N"), std::to_string(c.N));
      EXPECT_EQ(field(install, "K"), std::to_string(c.K));
      if (c.K == 4) {
        EXPECT_EQ(field(install, "ohm"), "1,1.5,1,0.5");
      } else if (c.K == 1) {
        EXPECT_EQ(field(install, "ohm"), "1");
      }
    }
  }
}

// The count counts values, whatever white space separates them; every value in the "%lf"
// syntax is taken.
TEST(Sequence, SeriesFilesAreReadAsValuesSeparatedByAnyWhiteSpace) {
  struct Case {
    const char* text;
    const char* values;  // as the core receives them (x, all N values)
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
    const auto log = lines_of(dir.read("core_calls.log").value_or(""));
    ASSERT_GT(log.size(), 3u);
    EXPECT_EQ(log[3], c.values);
  }
}

TEST(Sequence, AFailedAllocationEndsWithItsMessageAndNoResultFile) {
  for (const ProgramUnderTest& program : {kNlgcRecording, kNlgc4varsRecording}) {
    SCOPED_TRACE(program.name);
    Workdir dir;
    for (const auto& name : {"x.txt", "y.txt", "q.txt", "u.txt"}) dir.write(name, count_up(9));
    dir.write("fail_install", "");
    const Outcome r = dir.run(program.path, typed_names(4));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dialogue(std::vector<int>(program.series, 9)));
    EXPECT_EQ(r.err, "Error: out of memory. Exiting...\n");
    EXPECT_FALSE(dir.exists("x_y.out"));
  }
}

}  // namespace
}  // namespace e2e

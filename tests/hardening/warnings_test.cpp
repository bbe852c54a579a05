// Warnings of series that the standardisation cannot handle: one line on standard error per
// such series, before the hypothesis line of the first run that uses the flawed values; the
// result lines, standard output and the result file as without the warning. The recording
// stand-in core keeps the runs free of cost; the warnings come from the driver alone.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"

namespace e2e {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

std::string no_variance(const std::string& name) {
  return "Warning: series " + name +
         " has no variance that double precision can resolve; results that involve it are "
         "not meaningful.";
}
std::string not_finite(const std::string& name) {
  return "Warning: series " + name +
         " holds an inf or nan value; results that involve it are not meaningful.";
}
std::string too_large(const std::string& name) {
  return "Warning: series " + name +
         " has values too large for double precision to take their variance; results that "
         "involve it are not meaningful.";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<double> ramp(int N) {
  std::vector<double> v;
  for (int t = 0; t < N; ++t) v.push_back(0.5 * t + (t % 3));
  return v;
}

// The values 100000000.0, 100000000.1, ..., 100000000.9 have a one-pass variance of exactly
// 0 (their true variance is 0.0825); an eleventh value follows as the last one.
std::vector<double> offset_spread() {
  std::vector<double> v;
  for (const char* text : {"100000000.0", "100000000.1", "100000000.2", "100000000.3",
                           "100000000.4", "100000000.5", "100000000.6", "100000000.7",
                           "100000000.8", "100000000.9", "100000001.0"})
    v.push_back(std::strtod(text, nullptr));
  return v;
}

std::vector<double> with_last(std::vector<double> v, double last) {
  v.back() = last;
  return v;
}

struct Case {
  const char* label;
  int series;  // 3: nlgc, 4: nlgc_4vars
  const char* flawed;  // the file that is replaced: x.txt, y.txt, q.txt or u.txt
  std::vector<double> values;
  std::vector<std::string> before_first;  // warnings before the first hypothesis line
  std::vector<std::string> before_third;  // warnings before the third
};

std::vector<Case> cases() {
  const int N = 11;
  return {
      {"ordinary", 3, "x.txt", ramp(N), {}, {}},
      {"constant_q", 3, "q.txt", std::vector<double>(N, 4.25), {no_variance("q.txt")}, {}},
      {"zeros_in_x", 3, "x.txt", std::vector<double>(N, 0.0), {no_variance("x")}, {}},
      {"offset_spread_in_x", 3, "x.txt", offset_spread(), {no_variance("x")}, {}},
      // The last X value is only X's lead, which the reverse direction uses.
      {"inf_last_in_x", 3, "x.txt", with_last(ramp(N), kInf), {}, {not_finite("x")}},
      // The last Y value is Y's lead, which the first direction uses.
      {"nan_last_in_y", 3, "y.txt", with_last(ramp(N), kNan), {not_finite("y")}, {}},
      // The last values of Q and U take part in no run.
      {"inf_last_in_q", 3, "q.txt", with_last(ramp(N), -kInf), {}, {}},
      {"inf_last_in_u", 4, "u.txt", with_last(ramp(N), kInf), {}, {}},
      {"constant_but_last_in_x", 3, "x.txt", with_last(std::vector<double>(N, 2.0), 3.0),
       {no_variance("x")}, {}},
      {"constant_but_first_in_x", 3, "x.txt",
       [] { std::vector<double> v(11, 2.0); v[0] = 3.0; return v; }(), {}, {no_variance("x")}},
      {"huge_in_u", 4, "u.txt",
       {1e308, -1e308, 1.5e308, -1e308, 1e308, -1.7e308, 1e308, -1e308, 1e308, -1e308, 1e308},
       {too_large("u.txt")}, {}},
      {"nan_in_u", 4, "u.txt", [] { auto v = ramp(11); v[4] = kNan; return v; }(),
       {not_finite("u.txt")}, {}},
  };
}

TEST(Warnings, FlawedSeriesAreNamedOnceBeforeTheRunsTheyAffect) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    const ProgramUnderTest& program = c.series == 3 ? kNlgcRecording : kNlgc4varsRecording;
    Workdir dir;
    for (const char* name : {"x.txt", "y.txt", "q.txt", "u.txt"})
      dir.write(name, series_text(ramp(11)));
    dir.write(c.flawed, series_text(c.values));
    const Outcome r = dir.run(program.path, typed_names(c.series));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dialogue(std::vector<int>(c.series, 11)));

    // Standard error: the bandwidth line, then the report of the result file (from its
    // sixth line on) with the warnings before the first and the third hypothesis line.
    const std::vector<std::string> file = lines_of(dir.read("x_y.out").value_or(""));
    ASSERT_EQ(file.size(), 17u);
    std::vector<std::string> expected = {file[3]};
    expected.insert(expected.end(), c.before_first.begin(), c.before_first.end());
    expected.insert(expected.end(), file.begin() + 5, file.begin() + 11);
    expected.insert(expected.end(), c.before_third.begin(), c.before_third.end());
    expected.insert(expected.end(), file.begin() + 11, file.end());
    EXPECT_EQ(lines_of(r.err), expected);
  }
}

// Every flawed series is named, in the order of the dialogue.
TEST(Warnings, SeveralFlawedSeriesAreNamedInTheOrderOfTheDialogue) {
  Workdir dir;
  dir.write("a.dat", series_text(std::vector<double>(11, 1.0)));
  dir.write("b.dat", series_text(with_last(ramp(11), kNan)));
  dir.write("c.dat", series_text(ramp(11)));
  dir.write("d.dat", series_text(std::vector<double>(11, -0.0)));
  const Outcome r = dir.run(kNlgc4varsRecording.path, "a.dat b.dat c.dat d.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> err = lines_of(r.err);
  ASSERT_GE(err.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(err.begin() + 1, err.begin() + 4),
            (std::vector<std::string>{no_variance("a"), not_finite("b"), no_variance("d.dat")}));
  EXPECT_EQ(r.err.find("Warning", r.err.find("granger")), std::string::npos);
  EXPECT_EQ(dir.read("a_b.out").value_or("").find("Warning"), std::string::npos);
}

}  // namespace
}  // namespace e2e

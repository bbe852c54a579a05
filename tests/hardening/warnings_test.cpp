// Warnings of series that the standardisation cannot handle: one line on standard error per
// such series, before the hypothesis line of the first run that uses the flawed values; the
// result lines, standard output and the result file as without the warning. The library finds
// the flaws in the series that the driver hands it; the recording stand-in runner keeps the
// runs free of cost (its fixed results add the warnings of unreliable variances after runs 1
// and 2).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"
#include "warning_report.h"

namespace app_test {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const int kN = 11;
const char* const kFiles[] = {"x.txt", "y.txt", "q.txt", "u.txt"};

// An ordinary series of its own for each file s, so that no two are identical.
std::vector<double> ramp(int s) {
  std::vector<double> v;
  for (int t = 0; t < kN; ++t) v.push_back(0.5 * t + (t % 3) + 100.0 * s);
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

// What the stand-in's fixed results add to every report.
const PlacedWarning kStandInT2{after_run(1), unreliable_variance("T2")};
const PlacedWarning kStandInHJ{after_run(2), unreliable_variance("HJ")};

struct Case {
  const char* label;
  int series;  // 3: nlgc, 4: nlgc_4vars
  int flawed;  // the file that is replaced: 0 .. 3 for x.txt, y.txt, q.txt, u.txt
  std::vector<double> values;
  std::vector<std::string> before_first;  // warnings before the first hypothesis line
  std::vector<std::string> before_third;  // warnings before the third
};

std::vector<Case> cases() {
  return {
      {"ordinary", 3, 0, ramp(0), {}, {}},
      {"constant_q", 3, 2, std::vector<double>(kN, 4.25), {no_variance("q.txt")}, {}},
      {"zeros_in_x", 3, 0, std::vector<double>(kN, 0.0), {no_variance("x")}, {}},
      {"offset_spread_in_x", 3, 0, offset_spread(), {no_variance("x")}, {}},
      // The last X value is only X's lead, which the reverse direction uses.
      {"inf_last_in_x", 3, 0, with_last(ramp(0), kInf), {}, {not_finite("x")}},
      // The last Y value is Y's lead, which the first direction uses.
      {"nan_last_in_y", 3, 1, with_last(ramp(1), kNan), {not_finite("y")}, {}},
      // The last values of Q and U take part in no run.
      {"inf_last_in_q", 3, 2, with_last(ramp(2), -kInf), {}, {}},
      {"inf_last_in_u", 4, 3, with_last(ramp(3), kInf), {}, {}},
      {"constant_but_last_in_x", 3, 0, with_last(std::vector<double>(kN, 2.0), 3.0),
       {no_variance("x")}, {}},
      {"constant_but_first_in_x", 3, 0,
       [] { std::vector<double> v(kN, 2.0); v[0] = 3.0; return v; }(), {}, {no_variance("x")}},
      {"huge_in_u", 4, 3,
       {1e308, -1e308, 1.5e308, -1e308, 1e308, -1.7e308, 1e308, -1e308, 1e308, -1e308, 1e308},
       {too_large("u.txt")}, {}},
      {"nan_in_u", 4, 3, [] { auto v = ramp(3); v[4] = kNan; return v; }(),
       {not_finite("u.txt")}, {}},
  };
}

TEST(Warnings, FlawedSeriesAreNamedOnceBeforeTheRunsTheyAffect) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    const ProgramUnderTest& program = c.series == 3 ? kNlgcRecording : kNlgc4varsRecording;
    Workdir dir;
    for (int s = 0; s < 4; ++s)
      dir.write(kFiles[s], series_text(s == c.flawed ? c.values : ramp(s)));
    const Outcome r = dir.run(program.path, typed_names(c.series));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dialogue(std::vector<int>(c.series, kN)));

    // A variance warning of run 1 comes before the series warnings of run 2.
    std::vector<PlacedWarning> warnings;
    for (const std::string& w : c.before_first) warnings.push_back({before_run(0), w});
    warnings.push_back(kStandInT2);
    for (const std::string& w : c.before_third) warnings.push_back({before_run(2), w});
    warnings.push_back(kStandInHJ);
    const std::string file = dir.read("x_y.out").value_or("");
    EXPECT_EQ(lines_of(r.err), expected_err(file, warnings));
    EXPECT_EQ(file.find("Warning"), std::string::npos);
  }
}

// Every flawed series is named, in the order of the dialogue.
TEST(Warnings, SeveralFlawedSeriesAreNamedInTheOrderOfTheDialogue) {
  Workdir dir;
  dir.write("a.dat", series_text(std::vector<double>(kN, 1.0)));
  dir.write("b.dat", series_text(with_last(ramp(1), kNan)));
  dir.write("c.dat", series_text(ramp(2)));
  dir.write("d.dat", series_text(std::vector<double>(kN, -0.0)));
  const Outcome r = dir.run(kNlgc4varsRecording.path, "a.dat b.dat c.dat d.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = dir.read("a_b.out").value_or("");
  EXPECT_EQ(lines_of(r.err),
            expected_err(file, {{before_run(0), no_variance("a")},
                                {before_run(0), not_finite("b")},
                                {before_run(0), no_variance("d.dat")},
                                kStandInT2,
                                kStandInHJ}));
}

}  // namespace
}  // namespace app_test

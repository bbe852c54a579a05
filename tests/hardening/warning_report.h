// The programs' warnings in their own words, where they stand on standard error, and a run of
// one case through a shipped program and its reference build.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "programs.h"

namespace app_test {

// Names of the files X and Y appear as stems ("x"), of Q and U as typed ("q.txt").
std::string no_variance(const std::string& name);
std::string not_finite(const std::string& name);
std::string too_large(const std::string& name);
std::string identical(const std::string& a, const std::string& b);
// statistic: "T2" or "HJ".
std::string unreliable_variance(const std::string& statistic);

// A warning and its place on standard error: after `report_lines` lines of the report, which
// is the result file from its sixth line on, three lines (blank, hypothesis, result) per run.
struct PlacedWarning {
  int report_lines;
  std::string text;
};
constexpr int before_run(int run) { return 3 * run; }
constexpr int after_run(int run) { return 3 * run + 3; }

// Standard error of a complete run: the bandwidth line, then the report of the result file
// with the warnings in their places (those of one place in the order given).
std::vector<std::string> expected_err(const std::string& result_file,
                                      const std::vector<PlacedWarning>& warnings);

std::vector<std::string> lines_of(const std::string& text);

// The README's example series x, y, q, u, cut to their first `count` values.
std::vector<std::vector<double>> example_series(int count);

using Files = std::vector<std::pair<std::string, std::string>>;  // name, content

struct WarningCase {
  const char* label;
  const ProgramUnderTest* program;  // nlgc or nlgc_4vars as shipped
  Files files;
  std::string typed;   // the names typed in the dialogue
  std::string result;  // the name of the result file
  std::vector<PlacedWarning> warnings;
};

// Runs the case in its own folder through the shipped program and through its build on the
// literal reference core: both must give the same bytes (warnings included, NaN signs aside),
// standard error exactly the given warnings in their places, the result file none.
void expect_warnings(const WarningCase& c);

}  // namespace app_test

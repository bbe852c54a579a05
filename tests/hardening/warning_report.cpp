/*
 * Builds the text of each warning and the standard error expected of a complete run, and runs one
 * case through two builds of a program. The check takes its expected report lines from the result
 * file the shipped program has just written, so it tests which warnings appear and where. Whether
 * the figures are right rests on the comparison with the reference build.
 */
#include "warning_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program_runner.h"

namespace app_test {

namespace {

std::string series_warning(const std::string& name, const std::string& what) {
  return "Warning: series " + name + " " + what +
         "; results that involve it are not meaningful.";
}

const char* reference_of(const ProgramUnderTest& program) {
  return program.series == 3 ? NLGC_REFERENCE_BIN : NLGC_4VARS_REFERENCE_BIN;
}

Report run_case(const std::string& program, const WarningCase& c) {
  Workdir dir;
  for (const auto& [name, text] : c.files) dir.write(name, text);
  Report r{dir.run(program, c.typed), ""};
  // Read only after the run, which writes it; a missing file becomes a one-line marker that
  // expected_err rejects by its line count.
  r.file = dir.read(c.result).value_or("<no result file>");
  return r;
}

}  // namespace

std::string no_variance(const std::string& name) {
  return series_warning(name, "has no variance that double precision can resolve");
}
std::string not_finite(const std::string& name) {
  return series_warning(name, "holds an inf or nan value");
}
std::string too_large(const std::string& name) {
  return series_warning(name,
                        "has values too large for double precision to take their variance");
}
std::string identical(const std::string& a, const std::string& b) {
  return "Warning: series " + a + " and " + b +
         " hold identical values; results that involve both are not meaningful.";
}
std::string unreliable_variance(const std::string& statistic) {
  return "Warning: the long-run variance of T_" + statistic +
         " is not positive or lies within its rounding error (too few observations?); T_" +
         statistic + " and p_" + statistic +
         " of the run above, and of later runs like it, are not meaningful.";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line, but blank lines inside the text are kept, so positions
  // still count.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> expected_err(const std::string& result_file,
                                      const std::vector<PlacedWarning>& warnings) {
  const std::vector<std::string> file = lines_of(result_file);
  // Guards the fixed indices below: 5 heading lines plus 12 report lines.
  if (file.size() != 17u) return {"<a result file of " + std::to_string(file.size()) + " lines>"};
  std::vector<std::string> err = {file[3]};
  // Runs to 12 inclusive so that warnings after the last report line are placed too. With
  // report_lines 6, a warning lands between file[10] and file[11].
  for (int line = 0; line <= 12; ++line) {
    for (const PlacedWarning& w : warnings)
      if (w.report_lines == line) err.push_back(w.text);
    if (line < 12) err.push_back(file[5 + line]);
  }
  return err;
}

std::vector<std::vector<double>> example_series(int count) {
  std::vector<std::vector<double>> series;
  for (const char* name : {"x.txt", "y.txt", "q.txt", "u.txt"}) {
    std::ifstream in(std::string(NLGC_EXAMPLES_DIR) + "/" + name);
    std::vector<double> values;
    // The size is tested before reading, so extraction stops at count; a shorter or unopened file
    // gives fewer values, or none.
    for (double v; values.size() < static_cast<std::size_t>(count) && in >> v;)
      values.push_back(v);
    series.push_back(values);
  }
  return series;
}

void expect_warnings(const WarningCase& c) {
  const Report reference = run_case(reference_of(*c.program), c);
  const Report shipped = run_case(c.program->path, c);
  expect_same_report(shipped, reference);
  EXPECT_EQ(lines_of(shipped.outcome.err), expected_err(shipped.file, c.warnings));
  EXPECT_EQ(shipped.file.find("Warning"), std::string::npos);
}

}  // namespace app_test

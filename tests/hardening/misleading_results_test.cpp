// Data that give numbers without meaning are warned of, once per cause, and the numbers stay
// as computed: every case runs through the shipped program and its reference build, which
// must print the same bytes, and a case that must not warn stands beside each one that must.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"
#include "warning_report.h"

namespace app_test {
namespace {

const char* const kNames[] = {"x.txt", "y.txt", "q.txt", "u.txt"};

// x.txt .. u.txt with the given series.
Files files_of(const std::vector<std::vector<double>>& series) {
  Files files;
  for (std::size_t s = 0; s < series.size(); ++s)
    files.emplace_back(kNames[s], series_text(series[s]));
  return files;
}

WarningCase on_series(const char* label, const ProgramUnderTest& program,
                      const std::vector<std::vector<double>>& series,
                      std::vector<PlacedWarning> warnings) {
  return {label, &program, files_of(series), typed_names(program.series), "x_y.out",
          std::move(warnings)};
}

// Each run works on N - 1 observations; with two or three of them the long-run variance of
// T2 (and at N = 3 that of HJ) is rounding noise in every one of the four runs, and the
// standardised values look like numbers (T_T2=1.000000 in the first run of nlgc at N = 3).
// One warning per statistic, after the first run.
TEST(MisleadingResults, TooFewObservationsForTheLongRunVariancesAreWarnedOf) {
  const PlacedWarning T2{after_run(0), unreliable_variance("T2")};
  const PlacedWarning HJ{after_run(0), unreliable_variance("HJ")};
  for (const ProgramUnderTest* program : {&kNlgc, &kNlgc4vars}) {
    for (const WarningCase& c : {on_series("N3", *program, example_series(3), {T2, HJ}),
                                 on_series("N4", *program, example_series(4), {T2}),
                                 on_series("N50", *program, example_series(50), {})}) {
      SCOPED_TRACE(std::string(program->name) + " " + c.label);
      expect_warnings(c);
    }
  }
}

// The mean of the squares minus the squared mean, as the standardisation forms it.
double one_pass_variance(const std::vector<double>& v, std::size_t n) {
  double sum = 0.0, sumsq = 0.0;
  for (std::size_t t = 0; t < n; ++t) {
    sum = v[t] + sum;
    sumsq = v[t] * v[t] + sumsq;
  }
  const double mean = sum / static_cast<double>(n);
  return sumsq / static_cast<double>(n) - mean * mean;
}

std::vector<std::vector<double>> with_x(std::vector<std::vector<double>> series, double offset,
                                        double scale) {
  for (double& v : series[0]) v = offset + scale * v;
  return series;
}

// 1e6 + 0.001 x keeps x in its last seven digits: the one-pass variance of the first 199
// values comes out positive but some hundred times too large, and the standardised runs of
// nlgc give T_T2=4.868222 instead of 7.023686. It is warned of as having no variance. Not
// warned of: the series without the offset, values around 1000 with unit spread, and the
// README's example series as they are.
TEST(MisleadingResults, AVarianceLostToCancellationIsWarnedOf) {
  const int N = 200;
  const auto plain = example_series(N);
  const auto offset = with_x(plain, 1e6, 0.001);
  ASSERT_GT(one_pass_variance(offset[0], N - 1), 0.0) << "the case of a positive variance";
  for (const ProgramUnderTest* program : {&kNlgc, &kNlgc4vars}) {
    for (const WarningCase& c :
         {on_series("offset_1e6", *program, offset, {{before_run(0), no_variance("x")}}),
          on_series("plain", *program, plain, {}),
          on_series("offset_1000", *program, with_x(plain, 1000.0, 1.0), {}),
          on_series("readme_examples", *program, example_series(1000), {})}) {
      SCOPED_TRACE(std::string(program->name) + " " + c.label);
      expect_warnings(c);
    }
  }
}

// A test of a series on itself, or conditioned on itself: one warning, before the first run.
// Series that differ in a single value are not warned of.
TEST(MisleadingResults, IdenticalSeriesAreWarnedOfOnce) {
  const auto series = example_series(50);
  auto copy = [&](int from, int to, int changed_value) {
    auto s = series;
    s[to] = s[from];
    if (changed_value >= 0) s[to][changed_value] += 0.25;
    return s;
  };
  const WarningCase cases[] = {
      {"x_and_y_one_file", &kNlgc, files_of(series), "x.txt x.txt q.txt", "x_x.out",
       {{before_run(0), identical("x", "x")}}},
      on_series("x_equal_to_q", kNlgc, copy(0, 2, -1),
                {{before_run(0), identical("x", "q.txt")}}),
      on_series("y_equal_to_u", kNlgc4vars, copy(1, 3, -1),
                {{before_run(0), identical("y", "u.txt")}}),
      on_series("y_differs_from_x_in_one_value", kNlgc, copy(0, 1, 20), {}),
      on_series("u_differs_from_q_in_one_value", kNlgc4vars, copy(2, 3, 20), {}),
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.label);
    expect_warnings(c);
  }
}

}  // namespace
}  // namespace app_test

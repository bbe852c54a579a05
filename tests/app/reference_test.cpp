// The shipped programs against the same entry files and driver linked with the literal
// reference core: on every data set, standard output, standard error and the result file
// must agree byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "programs.h"

namespace app_test {
namespace {

// splitmix64, seeded: the data sets are the same on every machine and every run.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double uniform() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1p-53;
  }
  double noise() {  // roughly standard normal: 12 uniforms minus 6
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }

 private:
  std::uint64_t state_;
};

struct DataSet {
  std::vector<double> x, y, q, u;
};

DataSet independent(int N, std::uint64_t seed) {
  Random r(seed);
  DataSet d;
  for (int t = 0; t < N; ++t) {
    d.x.push_back(r.noise());
    d.y.push_back(r.noise());
    d.q.push_back(r.noise());
    d.u.push_back(r.noise());
  }
  return d;
}

// Y driven by the square of the last X, Q a common driver.
DataSet causal(int N, std::uint64_t seed) {
  Random r(seed);
  DataSet d{{0}, {0}, {0}, {0}};
  for (int t = 1; t < N; ++t) {
    d.q.push_back(0.6 * d.q[t - 1] + r.noise());
    d.x.push_back(0.5 * d.x[t - 1] + 0.5 * d.q[t - 1] + r.noise());
    d.y.push_back(0.2 * d.y[t - 1] + 0.9 * d.x[t - 1] * d.x[t - 1] + 0.5 * r.noise());
    d.u.push_back(0.5 * d.u[t - 1] + r.noise());
  }
  return d;
}

// Values on a coarse grid: many ties for the rank transform.
DataSet ties(int N, std::uint64_t seed) {
  DataSet d = independent(N, seed);
  for (auto* s : {&d.x, &d.y, &d.q, &d.u})
    for (double& v : *s) v = static_cast<double>(static_cast<int>(v * 2.0));
  return d;
}

// A constant conditioning series: zero variances, so infinities and NaNs in the report.
DataSet constant_q(int N, std::uint64_t seed) {
  DataSet d = independent(N, seed);
  d.q.assign(static_cast<std::size_t>(N), 4.25);
  return d;
}

DataSet constant_x(int N, std::uint64_t seed) {
  DataSet d = causal(N, seed);
  d.x.assign(static_cast<std::size_t>(N), -1.0);
  return d;
}

// Non-finite values read from the files: a NaN in the cause, an infinity in the effect (inf -
// inf under the sharpening: a NaN with its sign bit set), a NaN with its sign bit set in the
// conditioning series. Every statistic of the standardised runs is NaN; the NaNs' signs
// differ, so which one prints is not compared.
DataSet mixed_nans(int N, std::uint64_t seed) {
  DataSet d = causal(N, seed);
  d.x[7] = std::numeric_limits<double>::quiet_NaN();
  d.y[N / 2] = std::numeric_limits<double>::infinity();
  d.q[1] = -std::numeric_limits<double>::quiet_NaN();
  return d;
}

// One non-finite value: the NaNs of the run share its sign, and the report prints them as the
// literal computation does.
DataSet nan_in_x(int N, std::uint64_t seed) {
  DataSet d = independent(N, seed);
  d.x[N - 1] = std::numeric_limits<double>::quiet_NaN();
  return d;
}

DataSet infinity_in_y(int N, std::uint64_t seed) {
  DataSet d = independent(N, seed);
  d.y[0] = -std::numeric_limits<double>::infinity();
  return d;
}

// The committed example series, as the README runs them.
DataSet examples() {
  DataSet d;
  auto read = [](const char* name) {
    std::ifstream in(std::string(NLGC_EXAMPLES_DIR) + "/" + name);
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
  };
  d.x = read("x.txt");
  d.y = read("y.txt");
  d.q = read("q.txt");
  d.u = read("u.txt");
  return d;
}

Report run_on(const std::string& program, const DataSet& d) {
  return run_on_series(program, {series_text(d.x), series_text(d.y), series_text(d.q),
                                 series_text(d.u)});
}

struct Comparison {
  const ProgramUnderTest* shipped;
  const char* reference;
  std::function<DataSet()> data;
  const char* label;
  NanSigns signs;
};

void PrintTo(const Comparison& c, std::ostream* os) { *os << c.shipped->name << " " << c.label; }

class ReferenceComparison : public ::testing::TestWithParam<Comparison> {};

TEST_P(ReferenceComparison, ReportEqualsThatOfTheReferenceCore) {
  const Comparison& c = GetParam();
  const DataSet d = c.data();
  const Report expected = run_on(c.reference, d);
  const Report actual = run_on(c.shipped->path, d);
  ASSERT_GE(d.x.size(), 3u);
  expect_same_report(actual, expected, c.signs);
}

std::vector<Comparison> comparisons() {
  const std::vector<std::pair<const char*, std::function<DataSet()>>> data = {
      {"independent_N3", [] { return independent(3, 1); }},
      {"independent_N30", [] { return independent(30, 2); }},
      {"causal_N120", [] { return causal(120, 3); }},
      {"ties_N80", [] { return ties(80, 4); }},
      {"constant_q_N60", [] { return constant_q(60, 5); }},
      {"constant_x_N50", [] { return constant_x(50, 6); }},
      {"mixed_nans_N70", [] { return mixed_nans(70, 8); }},
      {"nan_in_x_N40", [] { return nan_in_x(40, 9); }},
      {"infinity_in_y_N40", [] { return infinity_in_y(40, 10); }},
      {"causal_N200", [] { return causal(200, 7); }},
      {"examples_N1000", [] { return examples(); }},
  };
  std::vector<Comparison> all;
  for (const auto& [label, make] : data) {
    const NanSigns signs = std::string(label).starts_with("mixed_nans")
                               ? NanSigns::ignored : NanSigns::compared;
    all.push_back({&kNlgc, NLGC_REFERENCE_BIN, make, label, signs});
    all.push_back({&kNlgc4vars, NLGC_4VARS_REFERENCE_BIN, make, label, signs});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Programs, ReferenceComparison, ::testing::ValuesIn(comparisons()),
                         [](const ::testing::TestParamInfo<Comparison>& info) {
                           return std::string(info.param.shipped->name) + "_" +
                                  info.param.label;
                         });

}  // namespace
}  // namespace app_test

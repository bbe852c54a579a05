// Extreme series through the shipped programs with the real core: each must complete with
// status 0 and the very output of the literal reference core, or end with its own message.
// Also: CRLF line ends, a missing final newline and a byte-order mark read like plain files,
// and two runs on the same files give the same result file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "program_runner.h"
#include "programs.h"

namespace app_test {
namespace {

const ProgramUnderTest kPrograms[] = {kNlgc, kNlgc4vars};
const char* const kReferences[] = {NLGC_REFERENCE_BIN, NLGC_4VARS_REFERENCE_BIN};

// splitmix64, seeded: the same files on every machine and every run.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double uniform() {  // in (0, 1)
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) * 0x1p-53;
  }
  double cauchy() { return std::tan(3.141592653589793 * (uniform() - 0.5)); }

 private:
  std::uint64_t state_;
};

using Texts = std::vector<std::string>;  // the files x, y, q, u

Texts numbers(int N, std::uint64_t seed, double (Random::*draw)(), double scale = 1.0) {
  Random r(seed);
  Texts texts;
  for (int s = 0; s < 4; ++s) {
    std::vector<double> v;
    for (int t = 0; t < N; ++t) v.push_back(scale * (r.*draw)());
    texts.push_back(series_text(v));
  }
  return texts;
}

void expect_same_as_reference(const Texts& files, int program) {
  expect_same_report(run_on_series(kPrograms[program].path, files),
                     run_on_series(kReferences[program], files));
}

// Heavy tails, values at the edge of the range, inf and nan tokens, zeros, subnormals.
TEST(ExtremeInput, CompletesWithTheOutputOfTheReferenceCore) {
  struct Case {
    const char* label;
    Texts files;
  };
  Random r(11);
  auto hand = [](const std::string& x) {
    Texts t = {x, "", "", ""};
    for (int s = 1; s < 4; ++s)
      for (int i = 0; i < 12; ++i) t[s] += std::to_string((i * (s + 3)) % 7) + "\n";
    return t;
  };
  const std::vector<Case> cases = {
      {"cauchy_N30", numbers(30, 1, &Random::cauchy)},
      {"near_max_N25", numbers(25, 2, &Random::cauchy, 1e307)},
      {"max_and_min", hand("1.7976931348623157e308 -1.7976931348623157e308 1e308 -1e308 "
                           "1.7976931348623157e308 0 -1e308 1e308 5 -1.7976931348623157e308 "
                           "1e308 -1e308\n")},
      {"inf_and_nan_tokens", hand("1 inf 2 -inf 3 nan 4 INFINITY 5 -nan 6 NAN(0x1)\n")},
      {"zeros", hand("0 0 0 0 0 0 0 0 0 0 0 -0\n")},
      {"subnormals", hand("4.9e-324 -4.9e-324 1e-310 0 2e-320 -3e-315 1e-308 5e-324 0 "
                          "-1e-320 7e-322 1e-300\n")},
  };
  for (const Case& c : cases)
    for (int program = 0; program < 2; ++program) {
      SCOPED_TRACE(std::string(c.label) + " " + kPrograms[program].name);
      expect_same_as_reference(c.files, program);
    }
}

// A few thousand heavy-tailed values: one run at a realistic length.
TEST(ExtremeInput, ThousandsOfCauchyValuesMatchTheReferenceCore) {
  expect_same_as_reference(numbers(2000, 3, &Random::cauchy), 0);
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string without_final_newline(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

const std::string kByteOrderMark = "\xEF\xBB\xBF";

// Files written on Windows (CRLF), without a final line end or by a spreadsheet program (a
// UTF-8 byte-order mark first, before a number or a line end) read as the plain files do,
// with the same count and the same report; an empty U file is a mismatch.
TEST(ExtremeInput, LineEndsAndAByteOrderMarkDoNotChangeTheSeries) {
  const Texts plain = numbers(40, 4, &Random::uniform);
  Texts crlf, no_newline, marked, marked_crlf, marked_line;
  for (const std::string& t : plain) {
    crlf.push_back(with_crlf(t));
    no_newline.push_back(without_final_newline(t));
    marked.push_back(kByteOrderMark + t);
    marked_crlf.push_back(kByteOrderMark + with_crlf(t));
    marked_line.push_back(kByteOrderMark + "\n" + t);
  }
  for (int program = 0; program < 2; ++program) {
    SCOPED_TRACE(kPrograms[program].name);
    const Report expected = run_on_series(kPrograms[program].path, plain);
    ASSERT_EQ(expected.outcome.status, 0);
    for (const Texts& files : {crlf, no_newline, marked, marked_crlf, marked_line}) {
      const Report r = run_on_series(kPrograms[program].path, files);
      EXPECT_EQ(r.outcome.status, 0);
      EXPECT_EQ(r.outcome.out, expected.outcome.out);
      EXPECT_EQ(r.outcome.err, expected.outcome.err);
      EXPECT_EQ(r.file, expected.file);
    }
  }
  Texts empty_last = plain;
  empty_last[3] = "";
  const Report r = run_on_series(kNlgc4vars.path, empty_last);
  EXPECT_EQ(r.outcome.status, 1);
  EXPECT_EQ(r.outcome.out, dialogue({40, 40, 40, 0}));
  EXPECT_EQ(r.outcome.err, "Error: data number mismatch (Q and X/Y). Exiting...\n");
  EXPECT_EQ(r.file, "<no result file>");
}

// The same files give the same output, byte for byte, run after run.
TEST(ExtremeInput, TwoRunsOnTheSameFilesAgree) {
  const Texts files = numbers(300, 5, &Random::cauchy);
  for (const ProgramUnderTest& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Report first = run_on_series(program.path, files);
    const Report second = run_on_series(program.path, files);
    ASSERT_EQ(first.outcome.status, 0);
    EXPECT_EQ(second.outcome.status, 0);
    EXPECT_EQ(second.file, first.file);
    EXPECT_EQ(second.outcome.err, first.outcome.err);
    EXPECT_EQ(second.outcome.out, first.outcome.out);
  }
}

}  // namespace
}  // namespace app_test

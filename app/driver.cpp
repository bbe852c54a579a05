#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console_name.h"
#include "file_identity.h"
#include "nlgc/nlgc.hpp"
#include "report.h"
#include "result_file.h"
#include "result_name.h"
#include "series_check.h"
#include "series_file.h"

namespace nlgc_app {

namespace {

constexpr int kMaxSeries = 4;  // X, Y, Q, U
constexpr const char* kLabels[kMaxSeries] = {"X", "Y", "Q", "U"};
enum : int { X = 0, Y = 1, Q = 2, U = 3 };

// Each run works on N - 1 observations and needs at least two of them.
constexpr int kMinValues = 3;

const char kCannotOpen[] = "Error: unable to open file. Exiting...\n";
const char kMismatchXY[] = "Error: data number mismatch (X and Y). Exiting...\n";
const char kMismatchQ[] = "Error: data number mismatch (Q and X/Y). Exiting...\n";
const char kCannotWrite[] = "Error: unable to open file for writing.\tExiting...\n";
const char kOutOfMemory[] = "Error: out of memory. Exiting...\n";

int fail(const Console& io, const std::string& message) {
  std::fflush(io.out);  // the dialogue so far stands before the message
  std::fputs(message.c_str(), io.err);
  return 1;
}

// Every input series as read, with room for kMaxValues values, zeroed.
struct SeriesStorage {
  explicit SeriesStorage(int series) {
    for (int s = 0; s < series; ++s) values[s].assign(kMaxValues, 0.0);
  }
  std::vector<double> values[kMaxSeries];
  FileIdentity files[kMaxSeries];  // the files read, which the result must not replace
};

// Prompts for series s, reads its name and its file. Returns 0, or the exit status of a
// failure whose message has been written.
int read_one_series(const Console& io, int s, SeriesStorage& store, char* name, int* N) {
  std::fprintf(io.out, "Input file (%s): ", kLabels[s]);
  std::fflush(io.out);

  switch (read_name(io.in, name)) {
    case NameStatus::ok:
      break;
    case NameStatus::end_of_input:
      return fail(io, format("Error: end of input before the name of file (%s). Exiting...\n",
                         kLabels[s]));
    case NameStatus::read_error:
      return fail(io, format("Error: unable to read the name of file (%s). Exiting...\n",
                         kLabels[s]));
    case NameStatus::too_long:
      return fail(io, format("Error: name of file (%s) longer than %d characters. Exiting...\n",
                         kLabels[s], kNameBytes - 1));
  }

  const SeriesRead r = read_series(name, store.values[s].data(), kMaxValues);
  switch (r.status) {
    case SeriesStatus::ok:
      break;
    case SeriesStatus::cannot_open:
      return fail(io, kCannotOpen);
    case SeriesStatus::read_error:
      return fail(io, format("Error: unable to read file %s (%s). Exiting...\n", name,
                         std::strerror(r.error)));
    case SeriesStatus::not_a_number:
      return fail(io,
                  format("Error: value %d (line %lld) of file %s is not a number. Exiting...\n",
                         r.position, static_cast<long long>(r.line), name));
    case SeriesStatus::too_many:
      return fail(io, format("Error: more than %d values in file %s. Exiting...\n", kMaxValues,
                             name));
  }

  store.files[s] = r.file;
  if (s == X) *N = r.count;
  std::fprintf(io.out, "%d data read\n", r.count);
  std::fflush(io.out);

  if (s == X && r.count < kMinValues)
    return fail(io, format("Error: fewer than %d values in file %s. Exiting...\n", kMinValues,
                       name));
  if (s == Y && r.count != *N) return fail(io, kMismatchXY);
  if (s > Y && r.count != *N) return fail(io, kMismatchQ);
  return 0;
}

// The first input series whose file the result name names too, or -1.
int input_named_by(const char* result_name, const SeriesStorage& store, int series) {
  const FileIdentity result = identity_of(result_name);
  for (int s = 0; s < series; ++s)
    if (same_file(result, store.files[s])) return s;
  return -1;
}

// A report line goes to standard error, then the same line into the result file.
bool report(const Console& io, ResultFile& file, const std::string& line) {
  std::fputs(line.c_str(), io.err);
  return file.write(line);
}

int cannot_write(const Console& io, const ResultFile& file) {
  return fail(io, format("Error: unable to write file %s. Exiting...\n", file.name()));
}

// Thrown from inside the runs when the result file stops taking lines.
struct WriteFailed {};

// Warns, once per series and before the first run that it makes meaningless, of a series that
// the standardisation cannot handle, and once of every pair of series that hold the same
// values. The library finds the conditions in the values the run will use (the first n of
// every series and, of the effect, also values 1 .. N-1 as the lead); `cause` is X or Y.
void warn_of_inputs(const Console& io, const FourTests& input, int cause,
                    const char (&names)[kMaxSeries][kNameBytes], bool (&warned)[kMaxSeries]) {
  const nlgc::Series x = cause == X ? input.x : input.y;
  const nlgc::Series y = cause == X ? input.y : input.x;
  const nlgc::Diagnostics d = nlgc::check_inputs(x, y, input.conditioning);
  // The library lists the roles (cause, effect, conditioning ...); the warnings come in the
  // order X, Y, Q, U.
  auto series_of_role = [&](int role) { return role < 2 && cause == Y ? 1 - role : role; };
  for (int s = 0; s < static_cast<int>(d.series.size()); ++s) {
    const nlgc::SeriesFlags& flags = d.series[series_of_role(s)];
    if (warned[s] || !flags.any()) continue;
    std::fputs(warning_line(names[s], flaw_of(flags)).c_str(), io.err);
    warned[s] = true;
  }
  if (cause != X) return;  // the pairs are the same in both directions
  for (const auto& [a, b] : d.identical)
    std::fputs(identical_warning(names[a], names[b]).c_str(), io.err);
}

// The two directions, X on Y and then Y on X, each run standardised and then ranked, with
// their hypothesis and result lines. Returns false as soon as the result file fails to take a
// line.
bool run_four_tests(const Console& io, const Program& program, const TestRunner& runner,
                    const FourTests& input, const char (&names)[kMaxSeries][kNameBytes],
                    ResultFile& file) {
  const char* u_name = program.conditioning == 2 ? names[U] : nullptr;
  bool warned[kMaxSeries] = {};
  bool variance_warned[2] = {};

  auto before = [&](int run) {
    const bool forward = run < 2;
    if (run % 2 == 0) warn_of_inputs(io, input, forward ? X : Y, names, warned);
    const char* cause_name = forward ? names[X] : names[Y];
    const char* effect_name = forward ? names[Y] : names[X];
    if (!report(io, file, hypothesis_text(cause_name, effect_name, names[Q], u_name, run % 2 == 1)))
      throw WriteFailed{};
  };
  auto after = [&](int, const nlgc::Result& r) {
    if (!report(io, file, result_text(r))) throw WriteFailed{};
    const bool unreliable[2] = {r.diagnostics.T2_variance_unreliable,
                                r.diagnostics.HJ_variance_unreliable};
    for (int statistic = 0; statistic < 2; ++statistic) {
      if (!unreliable[statistic] || variance_warned[statistic]) continue;
      std::fputs(variance_warning(statistic == 0 ? "T2" : "HJ").c_str(), io.err);
      variance_warned[statistic] = true;
    }
  };
  try {
    runner.run_four_tests(input, before, after);
  } catch (const WriteFailed&) {
    return false;
  }
  return true;
}

// The four tests of the series as read, with the library's defaults for N values.
FourTests four_tests(const Program& program, const SeriesStorage& store, int N) {
  const int series = 2 + program.conditioning;
  FourTests input;
  input.x = nlgc::Series(store.values[X].data(), static_cast<std::size_t>(N));
  input.y = nlgc::Series(store.values[Y].data(), static_cast<std::size_t>(N));
  for (int s = Q; s < series; ++s)
    input.conditioning.emplace_back(store.values[s].data(), static_cast<std::size_t>(N));
  const nlgc::Bandwidths bandwidths =
      nlgc::default_bandwidths(N, nlgc::coordinates(input.options.lags, program.conditioning));
  input.options.bandwidth = bandwidths.test;
  input.options.sharpening_bandwidth = bandwidths.sharpening;
  input.options.variance_lags = nlgc::default_variance_lags(N);
  return input;
}

int run_program(const Console& io, const Program& program, const TestRunner& runner) {
  const int series = 2 + program.conditioning;
  SeriesStorage store(series);
  char names[kMaxSeries][kNameBytes] = {};
  int N = 0;
  for (int s = 0; s < series; ++s)
    if (const int status = read_one_series(io, s, store, names[s], &N)) return status;

  const FourTests input = four_tests(program, store, N);

  char result_name[kNameBytes];
  if (!build_result_name(names[X], names[Y], result_name))
    return fail(io, format("Error: names of files (X) and (Y) too long for the result file "
                           "name (stems over %d characters together). Exiting...\n",
                           kStemRoom));
  if (const int s = input_named_by(result_name, store, series); s >= 0)
    return fail(io, format("Error: result file %s is the same file as input file (%s). "
                           "Exiting...\n",
                           result_name, kLabels[s]));
  ResultFile file;
  if (!file.open(result_name)) return fail(io, kCannotWrite);

  const std::string epsilon = bandwidth_text(input.options.bandwidth);
  if (!file.write(format("file 1: %s\n", names[X])) ||
      !file.write(format("file 2: %s\n", names[Y])) ||
      !file.write(format("series length: %d\n", N)) || !file.write(epsilon))
    return cannot_write(io, file);
  std::fputs(epsilon.c_str(), io.err);
  if (!file.write(epsilon)) return cannot_write(io, file);

  if (!run_four_tests(io, program, runner, input, names, file))
    return cannot_write(io, file);
  if (!file.finish()) return cannot_write(io, file);
  return 0;
}

}  // namespace

int drive(const Program& program, const TestRunner& runner, const Console& io) {
  try {
    return run_program(io, program, runner);
  } catch (const std::bad_alloc&) {
    // The series storage or a run's work arrays; any result file opened by then has been
    // removed on the way out.
    return fail(io, kOutOfMemory);
  } catch (const nlgc::Error& e) {
    if (e.code() == nlgc::ErrorCode::out_of_memory) return fail(io, kOutOfMemory);
    return fail(io, format("Error: %s. Exiting...\n", e.what()));
  }
}

}  // namespace nlgc_app

/*
 * Runs one generated case through the reference, then through the library at each thread count,
 * and records every value whose bits differ. The public entry points are checked first, with the
 * trace of the run they leave behind; then one thread count per case repeats the work stage by
 * stage, so that a wrong statistic can be followed back to a column, a bandwidth or a kernel sum.
 * Mismatches gathers the differences under the name of the current configuration, writing straight
 * into the outcome that compare_case returns. The name therefore has to be set before the checks
 * it covers, and the trace read before another test runs.
 */
#include "comparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <span>
#include <sstream>
#include <utility>

#include "bit_equal.h"
#include "stats/embedding.h"
#include "implementations.h"
#include "stats/kernel_sums.h"
#include "reference_runs.h"
#include "stats/one_test_pipeline.h"
#include "kernels/thread_team.h"
#include "stats/validation.h"

namespace nlgc_test {
namespace {

using nlgc::Transform;
using nlgc::kernels::Implementation;

// From this n on every loop has more blocks than the largest team, so a test must really
// run on as many threads as it asked for and as are worth waking for its pairs; below it a
// team may have idle members.
constexpr int kEveryThreadBusy = 256;

// Collects the mismatches of one configuration (implementation and thread count) after
// another.
class Mismatches {
 public:
  // Keeps a reference, not a copy: the list must outlive this object, and whatever is noted shows
  // up in it at once.
  explicit Mismatches(std::vector<Mismatch>& into) : list_(into) {}
  void configuration(std::string name) { config_ = std::move(name); }
  void check(const std::string& what, double expected, double actual) {
    if (!same_bits(expected, actual)) note(what, describe(expected), describe(actual));
  }
  // Under its own name because integers and bools would otherwise convert silently to the double
  // overload and be reported as bit patterns.
  void check_int(const std::string& what, long long expected, long long actual) {
    if (expected != actual) note(what, std::to_string(expected), std::to_string(actual));
  }
  void check(const std::string& what, const std::vector<double>& expected,
             const std::vector<double>& actual) {
    if (expected.size() != actual.size()) {
      // A size difference is one mismatch and ends the check, since the loop below indexes both
      // vectors by the expected size.
      note(what + " size", std::to_string(expected.size()), std::to_string(actual.size()));
      return;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (!same_bits(expected[i], actual[i]))  // the name only when needed
        note(what + "[" + std::to_string(i) + "]", describe(expected[i]), describe(actual[i]));
  }
  void note(const std::string& what, const std::string& expected, const std::string& actual) {
    list_.push_back({config_, what, expected, actual});
  }

 private:
  std::vector<Mismatch>& list_;
  // Stands until the first call of configuration(), so a case refused by the reference is filed
  // under this name.
  std::string config_ = "reference";
};

// The prefix at tells the runs of a four-run case apart, as in "run 2: T2"; it is empty for a
// single test. Doubles are compared by bits, so a NaN statistic matches only another NaN.
void compare_result(const std::string& at, const ReferenceRun& e, const nlgc::Result& r,
                    Mismatches& m) {
  const nlgc::Result& x = e.result;
  m.check_int(at + "n", x.n, r.n);
  m.check_int(at + "dropped", x.dropped, r.dropped);
  m.check_int(at + "d", x.d, r.d);
  m.check(at + "bandwidth", x.bandwidth, r.bandwidth);
  m.check(at + "sharpening_bandwidth", x.sharpening_bandwidth, r.sharpening_bandwidth);
  m.check_int(at + "variance_lags", x.variance_lags, r.variance_lags);
  m.check(at + "T2", x.T2, r.T2);
  m.check(at + "T2_z", x.T2_z, r.T2_z);
  m.check(at + "p_T2", x.p_T2, r.p_T2);
  m.check(at + "HJ", x.HJ, r.HJ);
  m.check(at + "HJ_z", x.HJ_z, r.HJ_z);
  m.check(at + "p_HJ", x.p_HJ, r.p_HJ);
  // The unreliable-variance flags are compared only where the reference run supplies them.
  if (e.has_flags) {
    m.check_int(at + "T2_variance_unreliable", e.T2_unreliable,
                r.diagnostics.T2_variance_unreliable);
    m.check_int(at + "HJ_variance_unreliable", e.HJ_unreliable,
                r.diagnostics.HJ_variance_unreliable);
  }
}

std::string config_name(const nlgc::kernels::ImplementationInfo& info, int threads) {
  return std::string(info.name) + ", " + std::to_string(threads) +
         (threads == 1 ? " thread" : " threads");
}

// What the latest test ran must be what was asked for. A run whose statistics are all NaN
// from a NaN among its coordinates skips the pair loops and runs on the calling thread alone.
void check_trace(const std::string& at, Implementation implementation, int threads,
                 const nlgc::Result& expected, Mismatches& m) {
  const int n = expected.n;
  // The trace describes the latest run only, so this has to be called after the library's test and
  // before compare_sums starts its own kernels.
  const nlgc::kernels::RunTrace trace = nlgc::kernels::last_run();
  if (trace.implementation != implementation)
    m.note(at + "implementation that ran", nlgc::kernels::implementation_name(implementation),
           nlgc::kernels::implementation_name(trace.implementation));
  const int busy = nlgc::stats::threads_worth(n, threads);
  const bool skipped_loops = std::isnan(expected.T2) && std::isnan(expected.HJ);
  // Three ways to pass: from n = 256 on, exactly the count threads_worth gives; below it, anything
  // from 1 to the threads asked for, so n = 100 on 4 threads may report 1, 2, 3 or 4; and at any
  // n, a single thread when both expected statistics are NaN.
  const bool fits = (n >= kEveryThreadBusy ? trace.threads == busy
                                           : trace.threads >= 1 && trace.threads <= threads) ||
                    (skipped_loops && trace.threads == 1);
  if (!fits)
    m.note(at + "threads that ran",
           (n >= kEveryThreadBusy ? "" : "1 to ") + std::to_string(threads),
           std::to_string(trace.threads));
}

// One run through the library's internals: its embedding, its transformed columns and its
// kernel sums on a team of the given size, against the reference's intermediate values.
void compare_sums(const std::string& at, const ReferenceRun& e, nlgc::Series cause,
                  nlgc::Series effect, std::span<const nlgc::Series> conditioning,
                  const nlgc::Options& options, std::span<const Transform> transforms,
                  Implementation implementation, int threads, Mismatches& m) {
  namespace kernels = nlgc::kernels;
  namespace stats = nlgc::stats;
  // Everything below reads the series from this object, not from the arguments, because it is
  // built with the case's transform and the column transforms are applied only later.
  const stats::TestSeries series(cause, effect, conditioning, options.transform);
  const stats::Settings settings =
      stats::check_arguments(series.cause, series.effect, series.conditioning, options);
  // The settings just checked decide which observations enter the embedding, so check_arguments
  // has to come first.
  const stats::Embedding embedding = stats::embed(series.cause, series.effect, series.conditioning,
                                                  options.lags, !settings.drop, settings.kept);
  const stats::Columns columns =
      stats::transformed_columns(embedding.columns, embedding.n, transforms);
  // An empty list means the reference run carries no columns to compare, not that the library
  // should have none.
  if (!e.columns.empty()) {
    m.check_int(at + "columns", static_cast<long long>(e.columns.size()),
                static_cast<long long>(columns.size()));
    // The smaller count bounds the loop; a difference in the counts was noted just above.
    for (std::size_t c = 0; c < std::min(e.columns.size(), columns.size()); ++c)
      m.check(at + "column " + std::to_string(c), e.columns[c], columns[c]);
  }
  std::vector<const double*> pointers;
  // These point into the vectors of columns, which must stay alive and unchanged until kernel_sums
  // has returned.
  for (const auto& column : columns) pointers.push_back(column.data());
  kernels::ThreadTeam team(threads);
  if (team.size() != threads)
    m.note(at + "team size", std::to_string(threads), std::to_string(team.size()));
  const std::function<bool()> never;
  stats::TeamTally tally;
  const stats::RunContext context{kernels::implementation_info(implementation), team, never,
                                  tally};
  const stats::KernelSums sums = stats::kernel_sums(
      embedding.layout, pointers, embedding.n,
      {settings.bandwidth, settings.sharpening_bandwidth}, context);
  m.check(at + "h", e.h, sums.h);
  // In the order of the group index shared by A and C, so g = 1 is reported as A[past] and C[1].
  const char* groups[] = {"A[joint]", "A[past]", "A[without cause]", "A[conditioning]"};
  for (int g = 0; g < 4; ++g) {
    m.check(at + groups[g], e.A[g], sums.A[g]);
    m.check(at + "C[" + std::to_string(g) + "]", e.C[g], sums.C[g]);
  }
  m.check(at + "sums HJ", e.HJ, sums.HJ);
  m.check(at + "sums T2", e.T2, sums.T2);
}

// At namespace scope because the four runs pass spans over these arrays, and a span does not keep
// its elements alive.
constexpr Transform kStandardised[] = {Transform::standardise};
constexpr Transform kRanksOfStandardised[] = {Transform::standardise, Transform::ranks};

// One finite z-score of the two is enough.
bool is_finite(const ReferenceRun& r) {
  return std::isfinite(r.result.T2_z) || std::isfinite(r.result.HJ_z);
}

// A case the reference refuses is the generator's fault: it is reported as such, and the
// library is not run on it.
template <class Run>
bool run_reference(Mismatches& m, Run&& run) {
  // Only the reference runs inside this try. An exception from the library goes on to
  // compare_case, which words it differently.
  try {
    run();
    return true;
  } catch (const std::exception& e) {
    m.note("the case", std::string("refused by the reference: ") + e.what(), "not run");
    return false;
  }
}

void compare_test(const Case& c, const std::vector<nlgc::kernels::ImplementationInfo>& here,
                  Mismatches& m, Outcome& outcome) {
  ReferenceRun expected;
  // On a refusal outcome.finite keeps its initial value, and the refusal is the only mismatch
  // recorded.
  if (!run_reference(m, [&] { expected = reference_test(c); })) return;
  outcome.finite = is_finite(expected);
  const auto conditioning = c.conditioning_series();
  for (const auto& info : here) {
    // Needs a name: an unnamed temporary would be destroyed at the semicolon, before the tests
    // run. The options carry no choice of implementation, and check_trace confirms which one ran.
    const ForcedImplementation forced(info.id);
    for (const int threads : kThreadCounts) {
      m.configuration(config_name(info, threads));
      const nlgc::Result r = nlgc::run_test(c.cause, c.effect, conditioning, c.options(threads));
      check_trace("", info.id, threads, expected.result, m);
      compare_result("", expected, r, m);
    }
    // The internal sums on one thread count per case, a different one from case to case.
    const int threads = kThreadCounts[c.seed % std::size(kThreadCounts)];
    m.configuration(config_name(info, threads) + ", internals");
    // The untransformed series go in, as compare_sums applies the case's transform itself; the
    // column transforms are passed separately.
    compare_sums("", expected, c.cause, c.effect, conditioning, c.options(threads),
                 nlgc::stats::column_transforms(c.transform), info.id, threads, m);
  }
}

// Follows compare_test, but one library call yields four results, each compared with the reference
// run of the same index.
void compare_four_runs(const Case& c, const std::vector<nlgc::kernels::ImplementationInfo>& here,
                       Mismatches& m, Outcome& outcome) {
  std::array<ReferenceRun, 4> expected;
  if (!run_reference(m, [&] { expected = reference_four_runs(c); })) return;
  // One run with a finite z-score makes the whole case count as finite.
  outcome.finite = std::any_of(expected.begin(), expected.end(), is_finite);
  const auto conditioning = c.conditioning_series();
  for (const auto& info : here) {
    const ForcedImplementation forced(info.id);
    for (const int threads : kThreadCounts) {
      m.configuration(config_name(info, threads));
      const std::array<nlgc::Result, 4> r =
          nlgc::run_both_directions(c.cause, c.effect, conditioning, c.options(threads));
      // The trace holds only the last of the four runs, so it is held against expected[3].
      check_trace("run 3: ", info.id, threads, expected[3].result, m);
      for (int run = 0; run < 4; ++run)
        compare_result("run " + std::to_string(run) + ": ", expected[run], r[run], m);
    }
    // The seed modulo the number of counts is the index: with four counts, seed 10 would take
    // entry 2. A replay of the seed thus repeats the same choice.
    const int threads = kThreadCounts[c.seed % std::size(kThreadCounts)];
    m.configuration(config_name(info, threads) + ", internals");
    for (int run = 0; run < 4; ++run) {
      // Runs 0 and 1 test cause to effect, runs 2 and 3 the reverse. Even runs standardise, odd
      // ones rank the standardised columns, so run 3 is backward on ranks. The conditioning series
      // stay the same throughout.
      const bool backward = run >= 2;
      const std::span<const Transform> transforms =
          run % 2 == 0 ? std::span<const Transform>(kStandardised)
                       : std::span<const Transform>(kRanksOfStandardised);
      compare_sums("run " + std::to_string(run) + ": ", expected[run],
                   backward ? c.effect : c.cause, backward ? c.cause : c.effect, conditioning,
                   c.options(threads), transforms, info.id, threads, m);
    }
  }
}

}  // namespace

Outcome compare_case(const Case& c, const nlgc::kernels::ImplementationInfo& info) {
  Outcome outcome;
  // Bound to the list inside outcome, so mismatches noted before an exception are still returned.
  Mismatches m(outcome.mismatches);
  const std::vector<nlgc::kernels::ImplementationInfo> here = {info};
  try {
    if (c.four_runs)
      compare_four_runs(c, here, m, outcome);
    else
      compare_test(c, here, m, outcome);
  } catch (const std::exception& e) {
    // Filed under the configuration that was being compared when the exception came, or under the
    // initial name if none had been set.
    m.note("the comparison", "no exception", e.what());
  }
  return outcome;
}

std::string report(const Case& c, const std::vector<Mismatch>& mismatches,
                   const std::string& replay) {
  std::ostringstream out;
  out << "seed " << c.seed << ": " << describe(c) << "\n  " << mismatches.size()
      << " values differ";
  // Without mismatches the heading is the whole report, and front() below would have no element to
  // refer to.
  if (mismatches.empty()) return out.str();
  // The first configuration's first mismatches, then where else values differ.
  const std::string& first = mismatches.front().config;
  out << "; in " << first << " (reference vs library):\n";
  int shown = 0;
  std::vector<std::string> others;
  for (const Mismatch& x : mismatches) {
    if (x.config == first) {
      // The counter runs on past 8 while printing stops: of 12 mismatches in the first
      // configuration 8 are listed, though the total in the heading counts them all, those of
      // other configurations included.
      if (++shown <= 8) out << "    " << x.what << ": " << x.expected << " vs " << x.actual << "\n";
    } else if (std::find(others.begin(), others.end(), x.config) == others.end()) {
      // Each further configuration is listed once, in the order it first appears.
      others.push_back(x.config);
    }
  }
  if (!others.empty()) {
    out << "  values differ also in:";
    for (const std::string& o : others) out << " [" << o << "]";
    out << "\n";
  }
  out << "  replay: " << replay;
  return out.str();
}

}  // namespace nlgc_test

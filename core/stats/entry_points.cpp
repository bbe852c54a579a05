// The entry points of the library: one test, the programs' four runs, and the surrogates in
// pieces.
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "nlgc/nlgc.hpp"
#include "nlgc/row_blocks.hpp"
#include "stats/surrogate_runs.h"
#include "stats/one_test_pipeline.h"
#include "stats/samples.h"
#include "kernels/thread_team.h"

namespace nlgc {
namespace {

using stats::Columns;
using stats::Embedding;
using stats::RunContext;
using stats::Settings;
using stats::TeamTally;

constexpr Transform kStandardised[] = {Transform::standardise};
// The order matters: the ranks are taken of the standardised values, not of the raw ones.
constexpr Transform kRanksOfStandardised[] = {Transform::standardise, Transform::ranks};

// What one_run needs of a test, whether it came from series or from prepared samples; the series
// themselves are not part of it.
struct Prepared {
  Settings settings;
  Embedding embedding;
};

// A test on series: the series it runs on (differenced under Transform::differences), its
// settings and its embedding.
struct PreparedSeries : Prepared {
  // The series must be there first: prepare fills settings and embedding afterwards, from the
  // series held here and not from the caller's.
  explicit PreparedSeries(stats::TestSeries s) : series(std::move(s)) {}
  stats::TestSeries series;

  Diagnostics input_diagnostics() const {
    return stats::input_diagnostics(embedding, series.cause, series.effect, series.conditioning);
  }
};

// `transform` decides whether the series are differenced; run_both_directions, which ignores
// the option, passes standardise.
PreparedSeries prepare(Series cause, Series effect, std::span<const Series> conditioning,
                       const Options& options, Transform transform) {
  PreparedSeries p(stats::TestSeries(cause, effect, conditioning, transform));
  const stats::TestSeries& s = p.series;
  // The check must see the transform in force, which can differ from the caller's option, so it
  // gets a copy of the options with that one field replaced.
  Options checked = options;
  checked.transform = transform;
  p.settings = stats::check_arguments(s.cause, s.effect, s.conditioning, checked);
  // With settings.drop set, only the observations listed in settings.kept become rows; otherwise
  // every observation does and the list is not needed.
  p.embedding =
      stats::embed(s.cause, s.effect, s.conditioning, options.lags, !p.settings.drop,
                   p.settings.kept);
  return p;
}

PreparedSeries prepare(Series cause, Series effect, std::span<const Series> conditioning,
                       const Options& options) {
  return prepare(cause, effect, conditioning, options, options.transform);
}

// The implementation in force and a team for one call, and what ran: after each test (each of
// the programs' four runs) the call records its implementation and the largest team one of
// the test's loops had.
class Call {
 public:
  // The member order carries this list: context_ is declared last because it is built from the
  // implementation, the team and the tally, which must exist by then. The context also takes the
  // cancel of the caller's options, so a Call is meant to live no longer than the entry point that
  // made it.
  Call(const Options& options, int threads)
      : implementation_(kernels::implementation_info(kernels::implementation_in_force())),
        team_(threads),
        context_{implementation_, team_, options.cancel, tally_} {}
  // Not copyable, because context_ refers to the team inside this very object; a copy's context
  // would still point at the team of the original.
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  const RunContext& context() const { return context_; }
  void record() { kernels::record_run(implementation_.id, tally_.take()); }

 private:
  const kernels::ImplementationInfo& implementation_;
  kernels::ThreadTeam team_;
  TeamTally tally_;
  RunContext context_;
};

// One run of a prepared test with the given transforms: the statistics, the input flags found
// before it, and the surrogates when asked for.
Result one_run(const Prepared& p, std::span<const Transform> transforms,
               const Diagnostics& inputs, const Options& options, const RunContext& context) {
  const Columns transformed =
      stats::transformed_columns(p.embedding.columns, p.embedding.n, transforms);
  // The observed statistics come first, since the surrogates are judged against r.T2_z and r.HJ_z.
  // Only the two input flags are then copied into r.diagnostics, one by one, so that whatever else
  // the run stored there is kept.
  Result r = stats::run_on_columns(p.embedding, transformed, p.settings, context);
  r.dropped = p.settings.dropped;
  r.diagnostics.series = inputs.series;
  r.diagnostics.identical = inputs.identical;
  if (options.permutation.surrogates != 0)
    r.permutation = stats::permutation_result(p.embedding, transformed, transforms, p.settings,
                                              options.permutation, r.T2_z, r.HJ_z,
                                              options.keep_surrogates, context);
  return r;
}

// The permutation settings, and room for the surrogates' statistics when they are kept.
void check_surrogates(const Options& options, int n) {
  // Zero surrogates means that no permutation was asked for, so the remaining permutation settings
  // are not looked at.
  if (options.permutation.surrogates == 0) return;
  stats::check_permutation(options.permutation, n);
  if (options.keep_surrogates)
    stats::check_kept_surrogates_fit(options.permutation.surrogates, "keep_surrogates");
}

// Surrogate indices are ints: the range first .. first + count - 1 must end by INT_MAX - 1.
void check_surrogate_range(int first, int count) {
  if (first < 0)
    throw Error(ErrorCode::bad_permutation,
                "first: " + std::to_string(first) + "; it must be at least 0", "first");
  if (count < 0)
    throw Error(ErrorCode::bad_permutation,
                "count: " + std::to_string(count) + "; it must be at least 0", "count");
  // The sum first + count could overflow an int, so the room left is compared instead; first is
  // known to be at least 0 here, which keeps the subtraction in range. With first = 2147483640, a
  // count of 7 passes and 8 is refused.
  if (count > std::numeric_limits<int>::max() - first)
    throw Error(ErrorCode::bad_permutation,
                "count: " + std::to_string(count) + " from first = " + std::to_string(first) +
                    " runs past the last surrogate index; first + count must be at most " +
                    std::to_string(std::numeric_limits<int>::max()),
                "count");
}

}  // namespace

// All arguments are checked before the loops start. A refusal or a cancel leaves as an exception
// before record is reached, so only a finished test is recorded.
Result run_test(Series cause, Series effect, std::span<const Series> conditioning,
                const Options& options) {
  return stats::reporting_memory([&] {
    const PreparedSeries p = prepare(cause, effect, conditioning, options);
    check_surrogates(options, p.embedding.n);
    Call call(options, p.settings.threads);
    const Diagnostics inputs = p.input_diagnostics();
    Result r =
        one_run(p, stats::column_transforms(options.transform), inputs, options, call.context());
    call.record();
    return r;
  });
}

// Goes through the same prepare as run_test, so bad series, lags or bandwidths are refused in the
// same way, but it computes no statistics and does not check the permutation settings.
Diagnostics check_inputs(Series cause, Series effect, std::span<const Series> conditioning,
                         const Options& options) {
  return stats::reporting_memory([&] {
    return prepare(cause, effect, conditioning, options).input_diagnostics();
  });
}

// Results are numbered by direction, then by transform: 0 is x to y standardised, 1 the same
// ranked, 2 is y to x standardised and 3 that one ranked. BlockTest::both_directions_run uses the
// same numbers.
std::array<Result, 4> run_both_directions(Series x, Series y, std::span<const Series> conditioning,
                                          const Options& options, const RunObserver& observer) {
  return stats::reporting_memory([&] {
    // Both directions are checked before the first run, so that no run starts in vain.
    const PreparedSeries forward = prepare(x, y, conditioning, options, Transform::standardise);
    const PreparedSeries backward = prepare(y, x, conditioning, options, Transform::standardise);
    check_surrogates(options, forward.embedding.n);
    Call call(options, forward.settings.threads);
    std::array<Result, 4> results;
    int run = 0;
    for (const PreparedSeries* direction : {&forward, &backward}) {
      // Found once per direction and shared by its two runs, because the flags describe the input
      // and not the transformed columns.
      const Diagnostics inputs = direction->input_diagnostics();
      // The ranked run ranks what the standardised run left, as the programs do.
      for (const std::span<const Transform> transforms :
           {std::span<const Transform>(kStandardised),
            std::span<const Transform>(kRanksOfStandardised)}) {
        if (observer.before_run) observer.before_run(run, inputs);
        Result r = one_run(*direction, transforms, inputs, options, call.context());
        call.record();
        // The observer must see the result before the next line moves it away. If a run throws,
        // its before_run has been called but its after_run is not, and the earlier results reach
        // the caller through the observer alone.
        if (observer.after_run) observer.after_run(run, r);
        results[run++] = std::move(r);
      }
    }
    return results;
  });
}

SurrogateStatistics surrogate_statistics(Series cause, Series effect,
                                         std::span<const Series> conditioning,
                                         const Options& options, int first, int count) {
  return stats::reporting_memory([&] {
    const PreparedSeries p = prepare(cause, effect, conditioning, options);
    Permutation permutation = options.permutation;
    // The call's count takes the place of the surrogates in the options. At least 1 is passed on
    // so that a count of 0 is accepted as an empty piece, and so that a negative count gets as far
    // as check_surrogate_range, which names the right argument.
    permutation.surrogates = std::max(count, 1);
    stats::check_permutation(permutation, p.embedding.n);
    check_surrogate_range(first, count);
    stats::check_kept_surrogates_fit(count, "count");
    Call call(options, p.settings.threads);
    const auto transforms = stats::column_transforms(options.transform);
    const Columns transformed =
        stats::transformed_columns(p.embedding.columns, p.embedding.n, transforms);
    SurrogateStatistics all = stats::run_surrogates(p.embedding, transformed, transforms,
                                                    p.settings, permutation, first, count,
                                                    call.context());
    call.record();
    return all;
  });
}

Result run_test_on_samples(const Samples& samples, const Options& options) {
  return stats::reporting_memory([&] {
    stats::PreparedSamples prepared = stats::prepare_samples(samples, options);
    // Takes over the settings and the embedding; from here on prepared is spent and only p may be
    // read.
    const Prepared p{std::move(prepared.settings), std::move(prepared.embedding)};
    if (options.permutation.surrogates != 0)
      stats::check_samples_permutation(options.permutation, p.embedding);
    Call call(options, p.settings.threads);
    const Diagnostics inputs = stats::samples_diagnostics(samples, p.embedding);
    Result r =
        one_run(p, stats::column_transforms(options.transform), inputs, options, call.context());
    call.record();
    return r;
  });
}

// The test of run_test prepared for blocks of rows elsewhere: what one_run does before and
// after the pair loops of run_on_columns.
struct BlockTest::State {
  Prepared prepared;
  Options options;
  Diagnostics inputs;
  BlockLayout layout;
  Columns columns;  // transformed, padded
  std::optional<double> nan;  // the NaN of every kernel sum, when it needs no loops
  stats::NeighbourhoodChoice neighbourhood;  // of the surrogates, when there are any
};

BlockTest::BlockTest(Series cause, Series effect, std::span<const Series> conditioning,
                     const Options& options)
    : BlockTest(cause, effect, conditioning, options, options.transform,
                stats::column_transforms(options.transform)) {}

// The run number is split into direction and transform: run 3 is not below 2, so y is the cause,
// and 3 % 2 = 1 selects the ranks.
BlockTest BlockTest::both_directions_run(Series x, Series y, std::span<const Series> conditioning,
                                         const Options& options, int run) {
  if (run < 0 || run > 3) throw std::invalid_argument("both_directions_run: run 0 to 3");
  // Both directions are checked, as run_both_directions checks them before its first run.
  stats::reporting_memory([&] {
    // Both preparations serve only for the errors they may throw, and their results are discarded.
    // The constructor called below prepares the chosen direction again.
    prepare(x, y, conditioning, options, Transform::standardise);
    return prepare(y, x, conditioning, options, Transform::standardise).settings.n;
  });
  const bool forward = run < 2;
  const std::span<const Transform> transforms =
      run % 2 == 0 ? std::span<const Transform>(kStandardised)
                   : std::span<const Transform>(kRanksOfStandardised);
  return forward ? BlockTest(x, y, conditioning, options, Transform::standardise, transforms)
                 : BlockTest(y, x, conditioning, options, Transform::standardise, transforms);
}

BlockTest::BlockTest(Series cause, Series effect, std::span<const Series> conditioning,
                     const Options& options, Transform series,
                     std::span<const Transform> transforms) {
  state_ = stats::reporting_memory([&] {
    auto state = std::make_unique<State>();
    PreparedSeries prepared = prepare(cause, effect, conditioning, options, series);
    // Must come before the next line: the flags are read from the embedding, which is moved out
    // there. The series stay behind in the local object and end with it.
    state->inputs = prepared.input_diagnostics();
    state->prepared = Prepared{std::move(prepared.settings), std::move(prepared.embedding)};
    const Prepared& p = state->prepared;
    check_surrogates(options, p.embedding.n);
    state->options = options;
    // The stored options outlive this call, so the caller's cancel is not kept in them.
    state->options.cancel = {};
    const kernels::Layout& shape = p.embedding.layout;
    state->layout = {shape.cause, shape.effect, shape.conditioning, p.embedding.n,
                     p.settings.bandwidth, p.settings.sharpening_bandwidth};
    const int n = p.embedding.n;
    state->columns = stats::transformed_columns(p.embedding.columns, n, transforms);
    // The neighbourhood and the NaN test use the columns while they still hold n values each; the
    // zeros appended below are filler, not observations.
    if (options.permutation.surrogates != 0)
      state->neighbourhood =
          stats::surrogate_neighbourhood(p.embedding, state->columns, options.permutation);
    state->nan = stats::nan_of_every_sum(state->columns, n, p.settings.sharpening_bandwidth != 0.0);
    for (std::vector<double>& column : state->columns)
      column.resize(static_cast<std::size_t>(padded_rows(n)), 0.0);
    return state;
  });
}

// Defaulted here, where State is complete, because destroying or replacing the state needs its
// full definition. A moved-from BlockTest has no state left, so it may only be assigned to or
// destroyed.
BlockTest::BlockTest(BlockTest&&) noexcept = default;
BlockTest& BlockTest::operator=(BlockTest&&) noexcept = default;
BlockTest::~BlockTest() = default;

const BlockLayout& BlockTest::layout() const { return state_->layout; }
const std::vector<std::vector<double>>& BlockTest::columns() const { return state_->columns; }
// When this is false, finish takes its sums from the stored NaN and ignores densities and h, which
// may then be empty and null.
bool BlockTest::needs_blocks() const { return !state_->nan.has_value(); }
int BlockTest::surrogates() const { return state_->options.permutation.surrogates; }

// densities holds the first-pass sums already divided by n - 1, in the order of the kernel groups,
// and h the projections from which T2 has not yet been subtracted; sums_from_passes subtracts it.
// The first n entries of each are read, so padding behind them does no harm.
Result BlockTest::finish(std::span<const double* const> densities, const double* h,
                         const SurrogateStatistics* surrogates) const {
  const State& s = *state_;
  const Prepared& p = s.prepared;
  const int n = p.embedding.n;
  const int B = s.options.permutation.surrogates;
  // The statistics must number exactly B, so pieces computed separately have to be joined first.
  // With B = 0 the pointer is not read and may be null.
  if (B != 0 && (surrogates == nullptr ||
                 surrogates->T2_z.size() != static_cast<std::size_t>(B) ||
                 surrogates->HJ_z.size() != static_cast<std::size_t>(B)))
    throw std::invalid_argument("finish: the statistics of the test's " + std::to_string(B) +
                                " surrogates are needed");
  if (needs_blocks() && (densities.size() != kernels::kGroups || h == nullptr))
    throw std::invalid_argument("finish: the four density columns and h of every row are needed");
  return stats::reporting_memory([&] {
    stats::KernelSums sums;
    if (s.nan) {
      sums = stats::sums_of_nan(n, *s.nan);
    } else {
      for (const double* column : densities)
        if (column == nullptr) throw std::invalid_argument("finish: a null density column");
      sums = stats::sums_from_passes(densities.data(), h, n);
    }
    // From here the steps mirror one_run: dropped count, input flags, then the surrogates,
    // compared with the observed r.T2_z and r.HJ_z.
    Result r = stats::result_of_sums(p.embedding, p.settings, sums);
    r.dropped = p.settings.dropped;
    r.diagnostics.series = s.inputs.series;
    r.diagnostics.identical = s.inputs.identical;
    if (B != 0) {
      // The surrogates' pieces may come from elsewhere without their neighbourhood: the
      // test's own is the one every piece ran with.
      SurrogateStatistics all;
      all.T2_z = surrogates->T2_z;
      all.HJ_z = surrogates->HJ_z;
      all.neighbours_used = s.neighbourhood.neighbours;
      all.r_squared = s.neighbourhood.r_squared;
      r.permutation = summarise_surrogates(r.T2_z, r.HJ_z, all, s.options.permutation);
      // The summary is always stored when there are surrogates; their single values are copied
      // into the result only on request.
      if (s.options.keep_surrogates) {
        r.permutation->T2_z = surrogates->T2_z;
        r.permutation->HJ_z = surrogates->HJ_z;
      }
    }
    return r;
  });
}

}  // namespace nlgc

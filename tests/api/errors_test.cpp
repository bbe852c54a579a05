// Every refused argument: one table of cases, each with its code and its message, through
// every entry point that checks arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "nlgc/nlgc.hpp"

namespace {

using nlgc::ErrorCode;
using Values = std::vector<double>;

// The arguments of one call: ten values of every series, one conditioning series, defaults.
struct Call {
  // With the default lags of 1, ten values leave nine observations, the n in many of the messages
  // below. The three series hold the same values, which is no reason for a refusal.
  Values cause = ramp(10), effect = ramp(10);
  std::vector<Values> conditioning = {ramp(10)};
  nlgc::Options options;

  // The values are sines, not a rising line: finite and not constant. A longer series begins with
  // the values of a shorter one, so ramp(9) is ramp(10) without its last value.
  static Values ramp(int N) {
    Values v;
    for (int t = 0; t < N; ++t) v.push_back(std::sin(1.0 + t));
    return v;
  }
  // The list gets one entry for each conditioning series present at the time of the call, so a
  // test must make its changes to the Call first.
  std::vector<nlgc::Series> series() const { return {conditioning.begin(), conditioning.end()}; }
};

// The refused argument as the error carries it: its name and, for one conditioning series or
// its lag, which one.
struct Argument {
  const char* name;
  // Stays -1 when the error is about an argument as a whole. An index of 1 goes with a message
  // that starts "conditioning[1]" or "lags.conditioning[1]".
  int index = -1;
};

// The rows are initialised by position, so a new field belongs at the end, with a default, or
// every row has to change.
struct ErrorCase {
  const char* name;
  // Applied to a fresh Call. It is left empty, and must not be called, in the cases that are
  // paired with a call of their own.
  std::function<void(Call&)> change;
  ErrorCode code;
  Argument argument;
  // The whole text is compared, so rewording a message in the library means changing its row here.
  const char* message;
  bool surrogates_only = false;  // checked by the calls that run surrogates
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Some rows also fix which check comes first. A cause lag of 70 is far too long for ten values,
// yet the expected refusal is the limit on coordinates: 70 of the cause, 1 of the effect, 1 of the
// conditioning series and 1 for the lead make 73. The number of observations is the length less
// the largest lag, and it is reported as 0 when that would be negative: 10 values at lag 12 leave
// 0, not -2.
const ErrorCase kCases[] = {
    {"empty cause", [](Call& c) { c.cause.clear(); }, ErrorCode::too_few_values, {"cause"},
     "cause: the series is empty"},
    {"empty everything",
     [](Call& c) {
       // With every series empty, the error must still name the cause.
       c.cause.clear();
       c.effect.clear();
       c.conditioning = {};
     },
     ErrorCode::too_few_values, {"cause"}, "cause: the series is empty"},
    {"shorter effect", [](Call& c) { c.effect.pop_back(); }, ErrorCode::length_mismatch, {"effect"},
     "effect: 9 values, but the cause has 10"},
    {"empty effect", [](Call& c) { c.effect.clear(); }, ErrorCode::length_mismatch, {"effect"},
     "effect: 0 values, but the cause has 10"},
    {"longer second conditioning series",
     [](Call& c) { c.conditioning.push_back(Call::ramp(11)); }, ErrorCode::length_mismatch,
     {"conditioning", 1},
     "conditioning[1]: 11 values, but the cause has 10"},
    {"empty conditioning series",
     [](Call& c) { c.conditioning.insert(c.conditioning.begin(), Values{}); },
     ErrorCode::bad_conditioning, {"conditioning", 0}, "conditioning[0]: the series is empty"},
    {"two values", [](Call& c) { c = Call{Call::ramp(2), Call::ramp(2), {Call::ramp(2)}, {}}; },
     ErrorCode::too_few_values, {"cause"},
     "cause: 2 values leave 1 observation for a largest lag of 1; a test needs at least 2"},
    {"one value", [](Call& c) { c = Call{Call::ramp(1), Call::ramp(1), {}, {}}; },
     ErrorCode::too_few_values, {"cause"},
     "cause: 1 value leaves 0 observations for a largest lag of 1; a test needs at least 2"},
    {"too few values for the lags", [](Call& c) { c.options.lags.conditioning = {9}; },
     ErrorCode::too_few_values, {"cause"},
     "cause: 10 values leave 1 observation for a largest lag of 9; a test needs at least 2"},
    {"a lag beyond the series", [](Call& c) { c.options.lags.effect = 12; },
     ErrorCode::too_few_values, {"cause"},
     "cause: 10 values leave 0 observations for a largest lag of 12; a test needs at least 2"},
    {"lag list of another size", [](Call& c) { c.options.lags.conditioning = {1, 2}; },
     ErrorCode::bad_conditioning, {"lags.conditioning"}, "lags.conditioning: 2 lags for 1 conditioning series"},
    {"lag list without conditioning series",
     [](Call& c) {
       // Without any conditioning series the lag list is what gets refused: it must be empty or
       // hold one lag for each series.
       c.conditioning = {};
       c.options.lags.conditioning = {1};
     },
     ErrorCode::bad_conditioning, {"lags.conditioning"}, "lags.conditioning: 1 lag for 0 conditioning series"},
    {"cause lag 0", [](Call& c) { c.options.lags.cause = 0; }, ErrorCode::bad_lag, {"lags.cause"},
     "lags.cause: 0; a lag must be at least 1"},
    {"effect lag -1", [](Call& c) { c.options.lags.effect = -1; }, ErrorCode::bad_lag, {"lags.effect"},
     "lags.effect: -1; a lag must be at least 1"},
    {"conditioning lag 0",
     [](Call& c) {
       // The second series makes the two lags match in number, so the check reaches the lag of 0
       // itself, at index 1.
       c.conditioning.push_back(Call::ramp(10));
       c.options.lags.conditioning = {2, 0};
     },
     ErrorCode::bad_lag, {"lags.conditioning", 1}, "lags.conditioning[1]: 0; a lag must be at least 1"},
    {"too many coordinates", [](Call& c) { c.options.lags.cause = 70; }, ErrorCode::bad_lag, {"lags"},
     "lags: 73 coordinates in all; at most 64 are supported"},
    {"negative bandwidth", [](Call& c) { c.options.bandwidth = -1.0; }, ErrorCode::bad_bandwidth, {"bandwidth"},
     "bandwidth: -1 is not a positive finite number"},
    {"NaN bandwidth", [](Call& c) { c.options.bandwidth = kNaN; }, ErrorCode::bad_bandwidth, {"bandwidth"},
     "bandwidth: nan is not a positive finite number"},
    {"infinite bandwidth", [](Call& c) { c.options.bandwidth = kInf; }, ErrorCode::bad_bandwidth, {"bandwidth"},
     "bandwidth: inf is not a positive finite number"},
    {"negative sharpening bandwidth", [](Call& c) { c.options.sharpening_bandwidth = -0.5; },
     ErrorCode::bad_bandwidth, {"sharpening_bandwidth"}, "sharpening_bandwidth: -0.5 is not a positive finite number"},
    {"NaN sharpening bandwidth", [](Call& c) { c.options.sharpening_bandwidth = -kNaN; },
     ErrorCode::bad_bandwidth, {"sharpening_bandwidth"}, "sharpening_bandwidth: -nan is not a positive finite number"},
    {"no variance lags", [](Call& c) { c.options.variance_lags = -1; },
     ErrorCode::bad_variance_lags, {"variance_lags"},
     "variance_lags: -1; it must be at least 1 and below the number of observations, 9"},
    {"as many variance lags as observations", [](Call& c) { c.options.variance_lags = 9; },
     ErrorCode::bad_variance_lags, {"variance_lags"},
     "variance_lags: 9; it must be at least 1 and below the number of observations, 9"},
    // 62 values, lag 60: n = 2, and the default K = floor(62^(1/4)) = 2
    {"default variance lags too many for the run",
     [](Call& c) {
       c = Call{Call::ramp(62), Call::ramp(62), {}, {}};
       // The 60 lags, one effect lag and the lead make 62 coordinates, within the limit of 64, and
       // two observations are just enough. Only the check on the variance lags is left to refuse
       // the call.
       c.options.lags.cause = 60;
     },
     ErrorCode::bad_variance_lags, {"variance_lags"},
     "variance_lags: 2 (the default for this length); it must be at least 1 and below the "
     "number of observations, 2"},
    // 9 observations; the effect at t is in observation t and, as the lead, in t - 1, so
    // gaps at t = 1, 3, 5, 7 spoil all but the last.
    {"too few complete observations",
     [](Call& c) {
       c.options.missing = nlgc::Missing::drop;
       // Observation t goes with the gap at t, and observation t - 1 with its lead: these three
       // gaps spoil observations 0 to 5.
       for (const int t : {1, 3, 5}) c.effect[static_cast<std::size_t>(t)] = kNaN;
       // An infinity counts as a gap just as a NaN does. This one spoils observations 6 and 7, and
       // only observation 8 is left.
       c.effect[7] = -kInf;
     },
     ErrorCode::too_few_values, {"missing"},
     "missing: 1 complete observation left of 9 (8 hold a NaN or an infinity); a test needs "
     "at least 2"},
    {"variance lags against the complete observations",
     [](Call& c) {
       c.options.missing = nlgc::Missing::drop;
       // Seven would pass against the 9 observations of the full series. It is refused because the
       // limit is taken after the drop, from the 7 that remain.
       c.options.variance_lags = 7;
       c.effect[4] = kNaN;  // the effect at t = 4 and the lead at t = 3
     },
     ErrorCode::bad_variance_lags, {"variance_lags"},
     "variance_lags: 7; it must be at least 1 and below the number of observations, 7"},
    {"negative threads", [](Call& c) { c.options.threads = -2; }, ErrorCode::bad_threads, {"threads"},
     "threads: -2; it must be 0 (every thread the process may use) or from 1 to 4096"},
    {"too many threads", [](Call& c) { c.options.threads = 4097; }, ErrorCode::bad_threads, {"threads"},
     "threads: 4097; it must be 0 (every thread the process may use) or from 1 to 4096"},
    {"negative surrogates", [](Call& c) { c.options.permutation.surrogates = -1; },
     ErrorCode::bad_permutation, {"permutation.surrogates"}, "permutation.surrogates: -1; at least 1 surrogate is needed",
     true},
    {"no neighbours",
     [](Call& c) {
       // Surrogates are asked for so that the number of neighbours matters to the run.
       c.options.permutation.surrogates = 9;
       c.options.permutation.neighbours = 0;
     },
     ErrorCode::bad_permutation, {"permutation.neighbours"},
     "permutation.neighbours: 0; it must be at least 1 and at most the number of observations, 9",
     true},
    {"more neighbours than observations",
     [](Call& c) {
       c.options.permutation.surrogates = 9;
       // Ten is the length of the series but one more than its 9 observations, so this row also
       // shows which of the two is the limit.
       c.options.permutation.neighbours = 10;
     },
     ErrorCode::bad_permutation, {"permutation.neighbours"},
     "permutation.neighbours: 10; it must be at least 1 and at most the number of observations, 9",
     true},
};

// Makes the call and compares all four parts of the error it must throw. The checks are not fatal,
// so one wrong entry point does not hide the others. An exception of another type is not caught
// here.
void expect_error(const ErrorCase& c, const char* entry, const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << entry << " accepted the arguments";
  } catch (const nlgc::Error& e) {
    // Compared as integers so that a failure prints readable numbers.
    EXPECT_EQ(static_cast<int>(c.code), static_cast<int>(e.code())) << entry;
    // Compares the characters; EXPECT_EQ on two C strings would compare the pointers.
    EXPECT_STREQ(c.message, e.what()) << entry;
    EXPECT_EQ(c.argument.name, e.argument()) << entry;
    EXPECT_EQ(c.argument.index, e.index()) << entry;
  }
}

// Sends each row through the entry points with the same arguments and expects the same error from
// each, so a check added to only one of them fails here.
TEST(ArgumentErrors, EachNamesItsArgument) {
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new Call for each row, so that the changes do not add up.
    Call call;
    c.change(call);
    const auto conditioning = call.series();
    expect_error(c, "run_test",
                 [&] { nlgc::run_test(call.cause, call.effect, conditioning, call.options); });
    // Both directions are checked before the first run, the forward one first.
    expect_error(c, "run_both_directions", [&] {
      nlgc::run_both_directions(call.cause, call.effect, conditioning, call.options);
    });
    // check_inputs runs no surrogates and would accept these rows, which expect_error would count
    // as a failure.
    if (!c.surrogates_only)
      expect_error(c, "check_inputs", [&] {
        nlgc::check_inputs(call.cause, call.effect, conditioning, call.options);
      });
  }
}

// The refusals of the surrogates in pieces and of a cancelled call, which no Options change.
TEST(ArgumentErrors, SurrogatePiecesAndCancellation) {
  // Left at its defaults, which the checks accept, so each refusal below comes from the extra
  // arguments or from the cancellation.
  const Call call;
  const auto conditioning = call.series();
  nlgc::Options with_surrogates;
  // Within the 9 observations, so the neighbours themselves give no cause for refusal.
  with_surrogates.permutation.neighbours = 3;
  nlgc::Options cancelled;
  cancelled.threads = 1;
  // Asks to stop at the first poll.
  cancelled.cancel = [] { return true; };
  nlgc::Options cancelled_on_every_thread = cancelled;
  cancelled_on_every_thread.threads = 0;
  // A run without surrogates, to give the summaries below their observed statistics.
  const nlgc::Result observed = nlgc::run_test(call.cause, call.effect, conditioning);
  // Row i describes calls[i], so the two arrays must keep the same order and length. The change is
  // empty because the call is written out there, and the name serves as the entry point in the
  // failure text.
  const ErrorCase cases[] = {
      {"negative first", {}, ErrorCode::bad_permutation, {"first"},
       "first: -1; it must be at least 0"},
      {"negative count", {}, ErrorCode::bad_permutation, {"count"},
       "count: -2; it must be at least 0"},
      // the last index would be 2^31 + 1: it once wrapped round to a negative surrogate index
      {"range past the last index", {}, ErrorCode::bad_permutation, {"count"},
       "count: 5 from first = 2147483645 runs past the last surrogate index; first + count "
       "must be at most 2147483647"},
      {"most negative first", {}, ErrorCode::bad_permutation, {"first"},
       "first: -2147483648; it must be at least 0"},
      {"no surrogates to summarise", {}, ErrorCode::bad_permutation, {"all"},
       "surrogates B = 0 is below 1"},
      {"surrogate statistics of other sizes", {}, ErrorCode::bad_permutation, {"all"},
       "all: 2 values of T2_z but 1 of HJ_z"},
      {"cancelled", {}, ErrorCode::cancelled, {""}, "the test was cancelled"},
      {"cancelled, every thread", {}, ErrorCode::cancelled, {""}, "the test was cancelled"},
  };
  const std::function<void()> calls[] = {
      [&] {
        nlgc::surrogate_statistics(call.cause, call.effect, conditioning, with_surrogates, -1, 2);
      },
      [&] {
        nlgc::surrogate_statistics(call.cause, call.effect, conditioning, with_surrogates, 0, -2);
      },
      [&] {
        // The first index is 2147483645, from which a count of 2 would still fit: the sum would be
        // exactly 2147483647.
        nlgc::surrogate_statistics(call.cause, call.effect, conditioning, with_surrogates,
                                   std::numeric_limits<int>::max() - 2, 5);
      },
      [&] {
        // The smallest int, where negating or subtracting from first would overflow.
        nlgc::surrogate_statistics(call.cause, call.effect, conditioning, with_surrogates,
                                   std::numeric_limits<int>::min(), 1);
      },
      [&] { nlgc::summarise_surrogates(observed, {}, with_surrogates.permutation); },
      [&] {
        // Two values of T2_z against one of HJ_z: every surrogate must give both statistics.
        nlgc::summarise_surrogates(observed.T2_z, observed.HJ_z, {{1.0, 2.0}, {1.0}},
                                   with_surrogates.permutation);
      },
      [&] {  // 300 values: enough work for the cancellation check to be polled
        Values x, y, q;
        for (int t = 0; t < 300; ++t) {
          x.push_back(std::sin(1.0 + t));
          y.push_back(std::cos(0.5 * t));
          q.push_back(std::sin(2.0 * t));
        }
        nlgc::run_test(x, y, {q}, cancelled);
      },
      [&] {  // short enough for the other threads to take every block of a pass
        nlgc::run_test(Call::ramp(40), Call::ramp(40), {}, cancelled_on_every_thread);
      },
  };
  // The loop is bounded by cases alone, so a row without its call would read past the end of
  // calls.
  for (std::size_t i = 0; i < std::size(cases); ++i) expect_error(cases[i], cases[i].name, calls[i]);
}

// The numbers at the edges of what is accepted: no error.
TEST(ArgumentErrors, TheEdgesAreAccepted) {
  // Three values at lag 1 leave two observations, the fewest a test accepts.
  Call shortest{Call::ramp(3), Call::ramp(3), {Call::ramp(3)}, {}};
  // The variance lags must be at least 1 and below n, so with n = 2 this is the only value
  // allowed.
  shortest.options.variance_lags = 1;  // n = 2
  Call most_lags;
  // Nine observations allow 8; the table above has 9 refused.
  most_lags.options.variance_lags = 8;  // n - 1
  Call largest_lag;
  // Ten values less a lag of 8 leave two observations. A lag of 9 leaves one and is refused above.
  largest_lag.options.lags.conditioning = {8};  // n = 2
  largest_lag.options.variance_lags = 1;
  // An empty conditioning list is accepted: the test then has just the cause and the effect.
  Call bivariate{Call::ramp(10), Call::ramp(10), {}, {}};
  for (const Call* c : {&shortest, &most_lags, &largest_lag, &bivariate}) {
    const auto conditioning = c->series();
    EXPECT_NO_THROW(nlgc::run_test(c->cause, c->effect, conditioning, c->options));
  }
  // The last surrogate index, and an empty range that starts after it.
  const Call call;
  const auto conditioning = call.series();
  nlgc::Options o;
  o.permutation.neighbours = 3;
  // Indices start at 0 and first + count may reach 2147483647, so the last index is one less,
  // 2147483646.
  constexpr int kLast = std::numeric_limits<int>::max() - 1;
  EXPECT_EQ(nlgc::surrogate_statistics(call.cause, call.effect, conditioning, o, kLast, 1)
                .T2_z.size(),
            1u);
  // Here first is 2147483647 and the count 0, so the sum is exactly at the limit. The result is an
  // empty list, not an error, and kLast + 1 still fits in an int.
  EXPECT_TRUE(nlgc::surrogate_statistics(call.cause, call.effect, conditioning, o, kLast + 1, 0)
                  .T2_z.empty());
}

}  // namespace

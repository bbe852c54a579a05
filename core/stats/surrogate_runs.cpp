// The surrogates of a permutation test. Surrogate b keeps every coordinate of every
// observation but the cause block (all its lags), which observation i takes from its donor,
// an observation close to it in the conditioning space (surrogate_donors.h); the surrogate then runs
// the same test as the observed sample: the same transforms of its raw columns, the same
// bandwidths and K.
//
// The neighbour lists are found once per test, on the transformed effect-lag and conditioning
// columns of the observed run, weighted and with the k that the permutation's neighbourhood
// chooses from them and the transformed cause columns (adaptive_neighbourhood.h). When the surrogates outnumber the team's threads each runs on
// one thread, several at a time; otherwise they run one after another on the whole team. A
// surrogate's numbers are the same either way. Without sharpening the first pass's sums of
// the groups without the cause are the observed run's for every surrogate: they are formed
// once per test and shared (kernel_sums.h), which leaves a surrogate on a thread of its own
// three exps per ordered pair of its four.
//
// A test that need not keep its surrogates holds the statistics of at most 2^20 of them: more
// run in pieces, twice over, since the standard deviation wants the mean first and the exact
// two-pass sums must not change (a one-pass update would change its bits). Running them again
// costs only time, and only beyond 2^20 surrogates, where a test is long anyway.
#include "stats/surrogate_runs.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "nlgc/testing.hpp"
#include "stats/adaptive_neighbourhood.h"
#include "stats/neighbours.h"
#include "stats/surrogate_summary.h"
#include "stats/kernel_sums.h"
#include "stats/surrogate_donors.h"
#include "kernels/thread_team.h"

namespace nlgc {

namespace stats {
namespace {

// 2^20 surrogates keep 16 MiB of statistics; beyond that a test that need not keep them runs
// them twice rather than hold them all (2^31 - 1 would take 32 GiB).
constexpr int kSurrogatesInMemory = 1 << 20;
std::atomic<int> surrogates_in_memory_{kSurrogatesInMemory};

constexpr double kBytesPerSurrogate = 2 * sizeof(double);  // its T2_z and HJ_z

// The raw columns of surrogate b: the cause columns of each observation from its donor.
Columns surrogate_columns(const Embedding& embedding, std::span<const int> donors) {
  Columns columns = embedding.columns;
  for (int c = 0; c < embedding.layout.cause; ++c)
    for (int i = 0; i < embedding.n; ++i) columns[c][i] = embedding.columns[c][donors[i]];
  return columns;
}

// The transformed columns of the conditioning coordinates, in coordinate order.
std::vector<const double*> conditioning_space(const Embedding& embedding,
                                              const Columns& transformed) {
  std::vector<const double*> space;
  for (int c = 0; c < embedding.layout.coords(); ++c)
    if (kernels::in_group(embedding.layout, kernels::kConditioning, c))
      space.push_back(transformed[c].data());
  return space;
}

}  // namespace

NeighbourhoodChoice surrogate_neighbourhood(const Embedding& embedding, const Columns& transformed,
                                            const Permutation& permutation) {
  const std::vector<const double*> space = conditioning_space(embedding, transformed);
  std::vector<const double*> cause;
  for (int c = 0; c < embedding.layout.cause; ++c) cause.push_back(transformed[c].data());
  check_neighbour_count(permutation.neighbours, embedding.n);
  return choose_neighbourhood(permutation.neighbourhood, space, cause, embedding.n,
                              permutation.neighbours);
}

namespace {

// The surrogates of one test: the neighbour lists, found once, and the runs of any range.
class SurrogateRunner {
 public:
  // runs: the surrogate runs it will make in all, which decide whether sharing pays.
  SurrogateRunner(const Embedding& embedding, const Columns& transformed,
                  std::span<const Transform> transforms, const Settings& settings,
                  const Permutation& permutation, const RunContext& context, long long runs)
      : runs_(runs),
        embedding_(embedding),
        transformed_(transformed),
        transforms_(transforms),
        settings_(settings),
        permutation_(permutation),
        context_(context) {
    choice_ = surrogate_neighbourhood(embedding, transformed, permutation);
    const std::vector<const double*> space = conditioning_space(embedding, transformed);
    if (permutation.neighbourhood == Neighbourhood::nearest) {
      neighbours_ = nearest_neighbours(space, embedding.n, choice_.neighbours,
                                       context.team.size());
    } else {
      const std::vector<std::vector<double>> weighted =
          weighted_columns(space, choice_.weights, embedding.n);
      std::vector<const double*> columns;
      for (const std::vector<double>& column : weighted) columns.push_back(column.data());
      neighbours_ = nearest_neighbours(columns, embedding.n, choice_.neighbours,
                                       context.team.size());
    }
  }

  // The weights, R2 and k of the neighbour lists.
  const NeighbourhoodChoice& choice() const { return choice_; }

  // The statistics of surrogates first .. first + count - 1 into T2[0 .. count - 1] and
  // HJ[0 .. count - 1].
  void run(int first, int count, double* T2, double* HJ) const;

 private:
  void one(int first, int s, double* T2, double* HJ, const RunContext& inner) const {
    const int n = embedding_.n;
    const std::vector<int> donors =
        surrogate_donors(neighbours_, n, choice_.neighbours, permutation_.seed, first + s);
    const Columns raw = surrogate_columns(embedding_, donors);
    const Columns columns = transformed_columns(raw, n, transforms_);
    const Result r = run_on_columns(embedding_, columns, settings_, inner,
                                    shared_ ? &*shared_ : nullptr);
    T2[s] = r.T2_z;
    HJ[s] = r.HJ_z;
  }

  // Without sharpening, the sums of the groups without the cause, which every surrogate
  // shares with the observed run: its effect, lead and conditioning columns are the observed
  // ones, through the same transforms. Formed on the calling thread's team before the first
  // of `count` surrogates when they run in the tiles of one thread each (kernel_sums), where
  // each saves one exp per ordered pair; forming them takes four, so not for fewer than five
  // surrogates in all. Not where a NaN outside the cause makes every surrogate's sums NaN
  // anyway.
  void share_cause_free_sums(int count) const {
    if (shared_ || settings_.sharpening_bandwidth != 0.0 || runs_ < 5) return;
    const int team = context_.team.size();
    if (count < team && threads_worth(embedding_.n, team) > 1) return;
    const kernels::Layout& layout = embedding_.layout;
    std::vector<const double*> columns;
    for (int c = 0; c < layout.coords(); ++c) {
      const std::vector<double>& column = transformed_[c];
      if (c >= layout.cause)
        for (int i = 0; i < embedding_.n; ++i)
          if (std::isnan(column[i])) return;
      columns.push_back(column.data());
    }
    shared_ = cause_free_sums(layout, columns, embedding_.n, settings_.bandwidth, context_);
  }

  long long runs_;
  const Embedding& embedding_;
  const Columns& transformed_;
  std::span<const Transform> transforms_;
  const Settings& settings_;
  const Permutation& permutation_;
  const RunContext& context_;
  NeighbourhoodChoice choice_;
  std::vector<int> neighbours_;
  mutable std::optional<CauseFreeSums> shared_;
};

void SurrogateRunner::run(int first, int count, double* T2, double* HJ) const {
  if (count <= 0) return;
  share_cause_free_sums(count);
  kernels::ThreadTeam& team = context_.team;
  if (count < team.size()) {
    for (int s = 0; s < count; ++s) one(first, s, T2, HJ, context_);
    return;
  }
  // One surrogate per block, on a thread each. The caller's cancel flag is asked on the
  // calling thread only (Python's and R's checks must not run elsewhere): between blocks,
  // while it waits for the workers, and between the blocks of the surrogate it runs itself.
  // The workers' surrogates poll what it found, so a cancel stops every running surrogate
  // within one of its blocks instead of at its end.
  std::atomic<bool> stop{false};
  const std::function<bool()> asked = [&] {
    if (!stop.load(std::memory_order_relaxed) && context_.cancel && context_.cancel())
      stop.store(true, std::memory_order_relaxed);
    return stop.load(std::memory_order_relaxed);
  };
  const std::thread::id caller = std::this_thread::get_id();
  const std::function<bool()> inner_cancel = [&] {
    return std::this_thread::get_id() == caller ? asked() : stop.load(std::memory_order_relaxed);
  };
  // A block must not throw, so a failure waits for the end.
  std::exception_ptr failure;
  std::mutex failure_mutex;
  int threads = 1;
  const bool finished = team.for_each_block(
      count,
      [&](int s) {
        try {
          kernels::ThreadTeam alone(1);
          one(first, s, T2, HJ, context_.with(alone, inner_cancel));
        } catch (...) {
          const std::lock_guard<std::mutex> lock(failure_mutex);
          if (!failure) failure = std::current_exception();
        }
      },
      asked, &threads);
  if (failure) std::rethrow_exception(failure);
  if (!finished) throw Error(ErrorCode::cancelled, "the test was cancelled");
  context_.tally.note(threads);
}

// What the process may hold: the machine's memory, within its address-space and data limits
// and its control group's limit.
double memory_for_process() {
  double bytes = static_cast<double>(sysconf(_SC_PHYS_PAGES)) *
                 static_cast<double>(sysconf(_SC_PAGE_SIZE));
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      bytes = std::min(bytes, static_cast<double>(limit.rlim_cur));
  }
  std::ifstream group("/sys/fs/cgroup/memory.max");
  double group_limit = 0;
  if (group >> group_limit && group_limit > 0) bytes = std::min(bytes, group_limit);
  return bytes;
}

std::string gibibytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
  return text;
}

PermutationResult summary_of(int B, const Permutation& permutation, const SurrogateSummary& T2,
                             const SurrogateSummary& HJ) {
  PermutationResult p;
  p.surrogates = B;
  p.neighbours = permutation.neighbours;
  p.seed = permutation.seed;
  p.neighbourhood = permutation.neighbourhood;
  p.p_T2 = T2.p;
  p.T2_mean = T2.mean;
  p.T2_sd = T2.sd;
  p.p_HJ = HJ.p;
  p.HJ_mean = HJ.mean;
  p.HJ_sd = HJ.sd;
  return p;
}

}  // namespace

int surrogates_in_memory() { return surrogates_in_memory_.load(std::memory_order_relaxed); }

void check_kept_surrogates_fit(long long surrogates, const char* argument) {
  const double bytes = static_cast<double>(surrogates) * kBytesPerSurrogate;
  const double memory = memory_for_process();
  if (bytes > memory)
    throw Error(ErrorCode::out_of_memory,
                std::string(argument) + ": the statistics of " + std::to_string(surrogates) +
                    " surrogates take " + gibibytes(bytes) + ", more than the " +
                    gibibytes(memory) + " of memory this process may have",
                argument);
}

SurrogateStatistics run_surrogates(const Embedding& embedding, const Columns& transformed,
                                   std::span<const Transform> transforms,
                                   const Settings& settings, const Permutation& permutation,
                                   int first, int count, const RunContext& context) {
  const SurrogateRunner runner(embedding, transformed, transforms, settings, permutation,
                               context, count);
  SurrogateStatistics out;
  out.T2_z.assign(static_cast<std::size_t>(count), 0.0);
  out.HJ_z.assign(static_cast<std::size_t>(count), 0.0);
  runner.run(first, count, out.T2_z.data(), out.HJ_z.data());
  out.neighbours_used = runner.choice().neighbours;
  out.r_squared = runner.choice().r_squared;
  return out;
}

PermutationResult permutation_result(const Embedding& embedding, const Columns& transformed,
                                     std::span<const Transform> transforms,
                                     const Settings& settings, const Permutation& permutation,
                                     double T2_z, double HJ_z, bool keep,
                                     const RunContext& context) {
  const int B = permutation.surrogates;
  const int piece = std::max(surrogates_in_memory(), 1);
  const bool in_pieces = !keep && B > piece;
  const SurrogateRunner runner(embedding, transformed, transforms, settings, permutation,
                               context, in_pieces ? 2LL * B : B);
  if (!in_pieces) {
    SurrogateStatistics all;
    all.T2_z.assign(static_cast<std::size_t>(B), 0.0);
    all.HJ_z.assign(static_cast<std::size_t>(B), 0.0);
    runner.run(0, B, all.T2_z.data(), all.HJ_z.data());
    all.neighbours_used = runner.choice().neighbours;
    all.r_squared = runner.choice().r_squared;
    PermutationResult p = summarise_surrogates(T2_z, HJ_z, all, permutation);
    if (keep) {
      p.T2_z = std::move(all.T2_z);
      p.HJ_z = std::move(all.HJ_z);
    }
    return p;
  }
  // Too many to keep: the pieces in surrogate order, once for the sums and once more, the
  // same surrogates to the bit, for the squares around the mean.
  std::vector<double> T2(static_cast<std::size_t>(piece)), HJ(static_cast<std::size_t>(piece));
  PiecewiseSummary T2_summary(T2_z), HJ_summary(HJ_z);
  for (const bool squares : {false, true})
    for (long long first = 0; first < B; first += piece) {
      const int count = static_cast<int>(std::min<long long>(piece, B - first));
      runner.run(static_cast<int>(first), count, T2.data(), HJ.data());
      const std::span<const double> T2_piece(T2.data(), static_cast<std::size_t>(count));
      const std::span<const double> HJ_piece(HJ.data(), static_cast<std::size_t>(count));
      if (squares) {
        T2_summary.add_to_squares(T2_piece);
        HJ_summary.add_to_squares(HJ_piece);
      } else {
        T2_summary.add_to_sums(T2_piece);
        HJ_summary.add_to_sums(HJ_piece);
      }
    }
  PermutationResult p = summary_of(B, permutation, T2_summary.summary(), HJ_summary.summary());
  p.neighbours_used = runner.choice().neighbours;
  p.r_squared = runner.choice().r_squared;
  return p;
}

}  // namespace stats

PermutationResult summarise_surrogates(double T2_z, double HJ_z, const SurrogateStatistics& all,
                                       const Permutation& permutation) {
  if (all.T2_z.size() != all.HJ_z.size())
    throw Error(ErrorCode::bad_permutation,
                "all: " + std::to_string(all.T2_z.size()) + " values of T2_z but " +
                    std::to_string(all.HJ_z.size()) + " of HJ_z",
                "all");
  PermutationResult p =
      stats::summary_of(static_cast<int>(all.T2_z.size()), permutation,
                        stats::summarise(T2_z, all.T2_z), stats::summarise(HJ_z, all.HJ_z));
  p.neighbours_used = all.neighbours_used;
  p.r_squared = all.r_squared;
  return p;
}

namespace testing {

void set_surrogates_in_memory(int surrogates) {
  stats::surrogates_in_memory_.store(surrogates > 0 ? surrogates : stats::kSurrogatesInMemory,
                                     std::memory_order_relaxed);
}

}  // namespace testing

}  // namespace nlgc

// The surrogates of a permutation test. Surrogate b keeps every coordinate of every
// observation but the cause block (all its lags), which observation i takes from its donor,
// an observation close to it in the conditioning space (surrogate_donors.h); the surrogate then runs
// the same test as the observed sample: the same transforms of its raw columns, the same
// bandwidths and K.
//
// The neighbour lists are found once per test, on the transformed effect-lag and conditioning
// columns of the observed run. When the surrogates outnumber the team's threads each runs on
// one thread, several at a time; otherwise they run one after another on the whole team. A
// surrogate's numbers are the same either way.
#include "stats/surrogate_runs.h"

#include <exception>
#include <mutex>

#include "stats/neighbours.h"
#include "stats/surrogate_summary.h"
#include "stats/surrogate_donors.h"
#include "kernels/thread_team.h"

namespace nlgc {

namespace stats {
namespace {

// The raw columns of surrogate b: the cause columns of each observation from its donor.
Columns surrogate_columns(const Embedding& embedding, std::span<const int> donors) {
  Columns columns = embedding.columns;
  for (int c = 0; c < embedding.layout.cause; ++c)
    for (int i = 0; i < embedding.n; ++i) columns[c][i] = embedding.columns[c][donors[i]];
  return columns;
}

}  // namespace

SurrogateStatistics run_surrogates(const Embedding& embedding, const Columns& transformed,
                                   std::span<const Transform> transforms,
                                   const Settings& settings, const Permutation& permutation,
                                   int first, int count, const RunContext& context) {
  kernels::ThreadTeam& team = context.team;
  const int n = embedding.n;
  const int k = permutation.neighbours;
  std::vector<const double*> space;
  for (int c = 0; c < embedding.layout.coords(); ++c)
    if (kernels::in_group(embedding.layout, kernels::kConditioning, c)) space.push_back(transformed[c].data());
  const std::vector<int> neighbours = nearest_neighbours(space, n, k, team.size());

  SurrogateStatistics out;
  out.T2_z.assign(static_cast<std::size_t>(count), 0.0);
  out.HJ_z.assign(static_cast<std::size_t>(count), 0.0);
  auto one = [&](int s, const RunContext& inner) {
    const std::vector<int> donors = surrogate_donors(neighbours, n, k, permutation.seed, first + s);
    const Columns raw = surrogate_columns(embedding, donors);
    const Columns columns = transformed_columns(raw, n, transforms);
    const Result r = run_on_columns(embedding, columns, settings, inner);
    out.T2_z[s] = r.T2_z;
    out.HJ_z[s] = r.HJ_z;
  };

  if (count < team.size()) {
    for (int s = 0; s < count; ++s) one(s, context);
    return out;
  }
  // One surrogate per block; a block must not throw, so a failure waits for the end.
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const std::function<bool()> never;
  int threads = 1;
  const bool finished = team.for_each_block(
      count,
      [&](int s) {
        try {
          kernels::ThreadTeam alone(1);
          one(s, context.with(alone, never));
        } catch (...) {
          const std::lock_guard<std::mutex> lock(failure_mutex);
          if (!failure) failure = std::current_exception();
        }
      },
      context.cancel, &threads);
  if (failure) std::rethrow_exception(failure);
  if (!finished) throw Error(ErrorCode::cancelled, "the test was cancelled");
  context.tally.note(threads);
  return out;
}

}  // namespace stats

PermutationResult summarise_surrogates(const Result& observed, const SurrogateStatistics& all,
                                       const Permutation& permutation) {
  const stats::SurrogateSummary T2 = stats::summarise(observed.T2_z, all.T2_z);
  const stats::SurrogateSummary HJ = stats::summarise(observed.HJ_z, all.HJ_z);
  PermutationResult p;
  p.surrogates = static_cast<int>(all.T2_z.size());
  p.neighbours = permutation.neighbours;
  p.seed = permutation.seed;
  p.p_T2 = T2.p;
  p.T2_mean = T2.mean;
  p.T2_sd = T2.sd;
  p.p_HJ = HJ.p;
  p.HJ_mean = HJ.mean;
  p.HJ_sd = HJ.sd;
  return p;
}

}  // namespace nlgc

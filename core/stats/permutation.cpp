/*
 * Both functions throw bad_permutation unconditionally, so a build that links these definitions
 * computes no surrogate and no summary; their parameters are unnamed because nothing reads them.
 */
#include "permutation.h"

namespace nlgc {

namespace detail {

SurrogateStatistics run_surrogates(const Embedding&, const Columns&, std::span<const Transform>,
                                   const Settings&, const Permutation&, int, int,
                                   Implementation, ThreadTeam&, const std::function<bool()>&) {
  throw Error(ErrorCode::bad_permutation, "permutation: not available in this build");
}

}  // namespace detail

PermutationResult summarise_surrogates(const Result&, const SurrogateStatistics&,
                                       const Permutation&) {
  throw Error(ErrorCode::bad_permutation, "permutation: not available in this build");
}

}  // namespace nlgc

// Internal to the core: the one place that speaks OpenMP. A build without OpenMP runs the same
// loops on the calling thread, in the same order, with the same results.
#pragma once

#ifdef _OPENMP
#include <omp.h>
#endif

namespace nlgc::detail {

// Threads a parallel loop may use: the requested count, or OpenMP's default (the affinity mask
// and OMP_NUM_THREADS) for 0 or less. Always 1 without OpenMP.
inline int available_threads(int requested) {
#ifdef _OPENMP
  return requested > 0 ? requested : omp_get_max_threads();
#else
  (void)requested;
  return 1;
#endif
}

// Runs body(b) for every block b = 0 .. blocks-1, each on one thread, handed out one at a time
// as threads become free; returns the size of the team that ran them. The blocks must be
// independent: each writes only its own entries.
template <class Body>
int for_each_block(int blocks, int threads, const Body& body) {
#ifdef _OPENMP
  if (threads > blocks) threads = blocks;
  if (threads > 1) {
    int team = 1;
#pragma omp parallel num_threads(threads)
    {
#pragma omp single nowait
      team = omp_get_num_threads();
#pragma omp for schedule(dynamic, 1)
      for (int b = 0; b < blocks; ++b) body(b);
    }
    return team;
  }
#else
  (void)threads;
#endif
  for (int b = 0; b < blocks; ++b) body(b);
  return 1;
}

}  // namespace nlgc::detail

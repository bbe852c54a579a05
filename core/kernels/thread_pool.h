// Internal to the core: the worker threads of the process, shared by every call and every
// calling thread.
//
// The pool starts lazily: the first call that wants more than its own thread starts workers,
// as many as the largest team asked for so far, or as many as the system grants when it
// refuses some (a process or memory limit); later calls reuse them. A call borrows only idle
// workers, and no more than keep the threads at work (callers inside a call and busy
// workers) within the machine's default count or the call's own team, whichever is larger:
// calls from many threads at once share the workers instead of multiplying them.
//
// At exit the workers finish their current block and end; in the child of a fork (which
// inherits none of the threads) the pool starts afresh on first use.
//
// All functions are thread-safe.
#pragma once

#include <functional>

namespace nlgc::kernels {

// Starts workers until the pool holds at least `workers` or the system refuses one; returns
// how many the pool holds.
int pool_workers(int workers);

// Runs body(b) for every b in [0, blocks), handed out one at a time in ascending order, on the
// calling thread and on up to `helpers` idle workers. Between blocks the calling thread polls
// `cancel` (when given), and every 10 ms while it waits for the workers' last blocks; once it
// returns true no further block starts. Returns the number of
// workers borrowed; one that has not woken up by the time the blocks run out goes back to the
// pool without having run any. `finished` is false if the call was cancelled. body must not
// throw.
int pool_run(int blocks, int helpers, const std::function<void(int)>& body,
             const std::function<bool()>& cancel, bool& finished);

}  // namespace nlgc::kernels

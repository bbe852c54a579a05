// Work that runs on threads of its own, side by side, with the GIL released: the tests of
// run_many and the windows of run_windows.
#pragma once

#include <atomic>
#include <functional>

namespace nlgc_python {

// Runs `work` on `threads` threads at once and waits for all of them, polling for Ctrl-C
// every 10 ms on the calling thread. An interrupt, or a thread that will not start, sets
// `stop`, which `work` watches; then error_already_set is thrown (KeyboardInterrupt, or a
// RuntimeError saying that the threads of `what` could not be started).
void run_side_by_side(int threads, const std::function<void()>& work, std::atomic<bool>& stop,
                      const char* what);

}  // namespace nlgc_python

// The cancellation check that lets Ctrl-C stop a running test.
#pragma once

#include <functional>

namespace nlgc_python {

// Polled by the library on the calling thread only, between blocks of work and while it waits
// for other threads' blocks (nlgc::Options::cancel); its clock is not shared between threads.
// Python runs its signal handlers only when asked, and only with the GIL: this check asks, so
// Ctrl-C raises KeyboardInterrupt in the handler and stops the call. Taking the GIL costs
// other threads, so the check does so at most every 10 ms.
std::function<bool()> python_signal_check();

}  // namespace nlgc_python

#include "remove_on_interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace nlgc_app {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

enum State : int { armed, committed, interrupted };

// Shared with the handler, which may run on any thread (the core's threads included): the
// state decides between the handler and commit(), whichever changes it first.
std::atomic<int> state{armed};
std::atomic<int> held_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

char path_to_remove[4096];
char messages[kCount][128];
int message_lengths[kCount];
struct sigaction former[kCount];
bool installed[kCount];

void on_interrupt(int signal) {
  int expected = armed;
  if (!state.compare_exchange_strong(expected, interrupted)) {
    if (expected == committed) {
      held_signal.store(signal);
      return;
    }
    for (;;) ::pause();  // another thread is removing the file and ends the process
  }
  for (int s = 0; s < kCount; ++s)
    if (kSignals[s] == signal) {
      ssize_t ignored = ::write(2, messages[s], message_lengths[s]);
      (void)ignored;
    }
  ::unlink(path_to_remove);
  ::_exit(1);
}

}  // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const char* path) {
  std::snprintf(path_to_remove, sizeof path_to_remove, "%s", path);
  state.store(armed);
  held_signal.store(0);

  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);

  for (int s = 0; s < kCount; ++s) {
    message_lengths[s] =
        std::snprintf(messages[s], sizeof messages[s],
                      "Error: interrupted by signal %d (%s). Exiting...\n", kSignals[s],
                      strsignal(kSignals[s]));
    installed[s] = false;
    if (::sigaction(kSignals[s], nullptr, &former[s]) != 0) continue;
    if (former[s].sa_handler == SIG_IGN) continue;
    installed[s] = ::sigaction(kSignals[s], &action, nullptr) == 0;
  }
}

void RemoveOnInterrupt::commit() {
  int expected = armed;
  if (!state.compare_exchange_strong(expected, committed))
    for (;;) ::pause();  // a signal came first: its handler removes the file and ends the process
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  for (int s = 0; s < kCount; ++s)
    if (installed[s]) ::sigaction(kSignals[s], &former[s], nullptr);
  if (const int signal = held_signal.exchange(0)) ::raise(signal);
}

}  // namespace nlgc_app

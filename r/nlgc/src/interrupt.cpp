#include <csignal>

#include <R_ext/Utils.h>

#include "glue.h"

namespace nlgc_r {

namespace {

extern "C" void check_user_interrupt(void*) { R_CheckUserInterrupt(); }

}  // namespace

bool InterruptPoll::operator()() {
  if (interrupted_) return true;
  if (raise_after_ >= 0 && polls_++ == raise_after_) std::raise(SIGINT);
  // FALSE: R_CheckUserInterrupt jumped out, which clears R's pending interrupt; the call
  // that started the library raises it again once the library has returned.
  if (!R_ToplevelExec(check_user_interrupt, nullptr)) interrupted_ = true;
  return interrupted_;
}

}  // namespace nlgc_r

// R values to and from the library's types: the options of a call, its results, its errors,
// and the cancel callback that lets R's user interrupt stop a call.
#pragma once

#include <Rcpp.h>

#include <nlgc/nlgc.hpp>

namespace nlgc_r {

// The options list that R/options.R builds; every entry is present and checked there.
nlgc::Options options_from(const Rcpp::List& options);

Rcpp::List result_list(const nlgc::Result& result);

// list(ok = FALSE, code, argument, index, message): R signals the condition itself, once no
// C++ frame is left between the library and R.
Rcpp::List error_list(const std::string& code, const std::string& argument, int index,
                      const std::string& message);

// Polls R's user interrupt on the calling thread (the only one on which the library calls
// it). R_CheckUserInterrupt leaves by a long jump, so it runs inside R_ToplevelExec, which
// catches the jump; the poll then answers "cancel" and remembers that R was interrupted.
class InterruptPoll {
 public:
  // raise_after >= 0: a test hook that raises SIGINT itself on that poll (counted from 0).
  explicit InterruptPoll(int raise_after) : raise_after_(raise_after) {}
  bool operator()();
  bool interrupted() const { return interrupted_; }

 private:
  int raise_after_;
  int polls_ = 0;
  bool interrupted_ = false;
};

}  // namespace nlgc_r

// The package's entry points. The library runs inside try blocks that turn every exception
// into a value: R's errors and interrupts are raised only after the library has returned, so
// no long jump crosses a C++ frame.
#include <new>
#include <stdexcept>
#include <vector>

#include "glue.h"

namespace nlgc_r {

namespace {

const char* code_name(nlgc::ErrorCode code) {
  switch (code) {
    case nlgc::ErrorCode::length_mismatch: return "length_mismatch";
    case nlgc::ErrorCode::too_few_values: return "too_few_values";
    case nlgc::ErrorCode::bad_conditioning: return "bad_conditioning";
    case nlgc::ErrorCode::bad_lag: return "bad_lag";
    case nlgc::ErrorCode::bad_bandwidth: return "bad_bandwidth";
    case nlgc::ErrorCode::bad_variance_lags: return "bad_variance_lags";
    case nlgc::ErrorCode::bad_threads: return "bad_threads";
    case nlgc::ErrorCode::bad_permutation: return "bad_permutation";
    case nlgc::ErrorCode::out_of_memory: return "out_of_memory";
    case nlgc::ErrorCode::too_many_values: return "too_many_values";
    case nlgc::ErrorCode::cancelled: return "cancelled";
  }
  return "unknown";
}

nlgc::Series series_of(const Rcpp::NumericVector& values) {
  return {values.begin(), static_cast<std::size_t>(values.size())};
}

// Runs call(options) with R's interrupt as the cancel callback; returns its list, or the
// error list of what the library refused.
template <class Call>
Rcpp::List guarded(const Rcpp::List& settings, Call call) {
  InterruptPoll poll(Rcpp::as<int>(settings["interrupt_after"]));
  bool interrupted = false;
  Rcpp::List out;
  try {
    nlgc::Options options = options_from(settings);
    options.cancel = [&poll] { return poll(); };
    out = call(options);
  } catch (const nlgc::Error& e) {
    if (e.code() == nlgc::ErrorCode::cancelled && poll.interrupted())
      interrupted = true;
    else
      out = error_list(code_name(e.code()), e.argument(), e.index(), e.what());
  } catch (const std::bad_alloc&) {
    out = error_list("out_of_memory", "", -1, "out of memory");
  } catch (const std::out_of_range&) {
    out = error_list("bad_seed", "seed", -1, "seed: it must be a whole number from 0 to 2^64 - 1");
  }
  // Rcpp's wrapper turns this into R's interrupt once this frame is gone.
  if (interrupted) throw Rcpp::internal::InterruptedException();
  return out;
}

// The R side passes doubles only: a coerced copy would not outlive this loop.
std::vector<nlgc::Series> series_list(const Rcpp::List& conditioning) {
  std::vector<nlgc::Series> series;
  for (R_xlen_t i = 0; i < conditioning.size(); ++i) {
    SEXP values = conditioning[i];
    if (TYPEOF(values) != REALSXP) Rcpp::stop("conditioning series must be doubles");
    series.emplace_back(REAL(values), static_cast<std::size_t>(XLENGTH(values)));
  }
  return series;
}

}  // namespace

}  // namespace nlgc_r

// One test; list(ok = TRUE, result) or the error list.
// [[Rcpp::export(name = "native_run_test")]]
Rcpp::List native_run_test(Rcpp::NumericVector cause, Rcpp::NumericVector effect,
                           Rcpp::List conditioning, Rcpp::List settings) {
  const std::vector<nlgc::Series> given = nlgc_r::series_list(conditioning);
  return nlgc_r::guarded(settings, [&](const nlgc::Options& options) {
    const nlgc::Result result =
        nlgc::run_test(nlgc_r::series_of(cause), nlgc_r::series_of(effect), given, options);
    return Rcpp::List::create(Rcpp::Named("ok") = true,
                              Rcpp::Named("result") = nlgc_r::result_list(result));
  });
}

// The programs' four runs; list(ok = TRUE, results = list of four) or the error list.
// [[Rcpp::export(name = "native_run_both_directions")]]
Rcpp::List native_run_both_directions(Rcpp::NumericVector x, Rcpp::NumericVector y,
                                      Rcpp::List conditioning, Rcpp::List settings) {
  const std::vector<nlgc::Series> given = nlgc_r::series_list(conditioning);
  return nlgc_r::guarded(settings, [&](const nlgc::Options& options) {
    const std::array<nlgc::Result, 4> runs =
        nlgc::run_both_directions(nlgc_r::series_of(x), nlgc_r::series_of(y), given, options);
    Rcpp::List results(4);
    for (int run = 0; run < 4; ++run) results[run] = nlgc_r::result_list(runs[run]);
    return Rcpp::List::create(Rcpp::Named("ok") = true, Rcpp::Named("results") = results);
  });
}

/*
 * Turns a finished test result, or a failure, into the named lists that R code reads. result_list
 * spreads the per-series diagnostics, held as an array of records, over parallel R vectors in
 * which element s describes series s, and nests the list from permutation_list when the result
 * carries a permutation part. error_list builds the counterpart for a failure, marked by ok =
 * false; result_list sets no ok field of its own.
 */
#include "glue.h"

namespace nlgc_r {

namespace {

// A neighbourhood other than nearest is reported as "adaptive", so a new enumerator would need its
// own branch here.
Rcpp::List permutation_list(const nlgc::PermutationResult& p) {
  return Rcpp::List::create(
      Rcpp::Named("p_T2") = p.p_T2, Rcpp::Named("p_HJ") = p.p_HJ,
      Rcpp::Named("surrogates") = p.surrogates, Rcpp::Named("neighbours") = p.neighbours,
      // As text: the seed may exceed the whole numbers an R double holds.
      Rcpp::Named("seed") = std::to_string(p.seed), Rcpp::Named("T2_mean") = p.T2_mean,
      Rcpp::Named("T2_sd") = p.T2_sd, Rcpp::Named("HJ_mean") = p.HJ_mean,
      Rcpp::Named("HJ_sd") = p.HJ_sd,
      Rcpp::Named("neighbourhood") =
          p.neighbourhood == nlgc::Neighbourhood::nearest ? "nearest" : "adaptive",
      Rcpp::Named("neighbours_used") = p.neighbours_used, Rcpp::Named("r_squared") = p.r_squared);
}

}  // namespace

Rcpp::List result_list(const nlgc::Result& r) {
  const nlgc::Diagnostics& diagnostics = r.diagnostics;
  const int series = static_cast<int>(diagnostics.series.size());
  Rcpp::LogicalVector not_finite(series), no_variance(series), too_large(series),
      persistent(series);
  Rcpp::NumericVector autocorrelation(series), effective_size(series);
  for (int s = 0; s < series; ++s) {
    not_finite[s] = diagnostics.series[s].not_finite;
    no_variance[s] = diagnostics.series[s].no_variance;
    too_large[s] = diagnostics.series[s].too_large;
    persistent[s] = diagnostics.series[s].persistent;
    autocorrelation[s] = diagnostics.series[s].autocorrelation;
    effective_size[s] = diagnostics.series[s].effective_size;
  }
  // Pairs of identical series, one row each, as R's 1-based positions.
  Rcpp::IntegerMatrix identical(static_cast<int>(diagnostics.identical.size()), 2);
  // The pair (0, 2) becomes the row 1, 3. With no identical series the matrix has 0 rows and 2
  // columns, so its shape stays the same for the reader.
  for (int i = 0; i < identical.nrow(); ++i) {
    identical(i, 0) = diagnostics.identical[i].first + 1;
    identical(i, 1) = diagnostics.identical[i].second + 1;
  }
  // Both branches of the permutation field are wrapped as RObject to give the conditional one
  // type; a default RObject is R's NULL, so the name is present even without surrogates.
  Rcpp::List fields = Rcpp::List::create(
      Rcpp::Named("T2") = r.T2, Rcpp::Named("T2_z") = r.T2_z, Rcpp::Named("p_T2") = r.p_T2,
      Rcpp::Named("HJ") = r.HJ, Rcpp::Named("HJ_z") = r.HJ_z, Rcpp::Named("p_HJ") = r.p_HJ,
      Rcpp::Named("n") = r.n, Rcpp::Named("dropped") = r.dropped, Rcpp::Named("d") = r.d,
      Rcpp::Named("bandwidth") = r.bandwidth,
      Rcpp::Named("sharpening_bandwidth") = r.sharpening_bandwidth,
      Rcpp::Named("variance_lags") = r.variance_lags,
      Rcpp::Named("permutation") =
          r.permutation ? Rcpp::RObject(permutation_list(*r.permutation)) : Rcpp::RObject());
  // Assigning to a name the list lacks appends it, so these fields follow permutation in the order
  // written.
  fields["not_finite"] = not_finite;
  fields["no_variance"] = no_variance;
  fields["too_large"] = too_large;
  fields["persistent"] = persistent;
  fields["autocorrelation"] = autocorrelation;
  fields["effective_size"] = effective_size;
  fields["identical"] = identical;
  fields["T2_variance_unreliable"] = diagnostics.T2_variance_unreliable;
  fields["HJ_variance_unreliable"] = diagnostics.HJ_variance_unreliable;
  return fields;
}

// index is passed on as given, without the shift to 1-based positions that the identical pairs
// get.
Rcpp::List error_list(const std::string& code, const std::string& argument, int index,
                      const std::string& message) {
  return Rcpp::List::create(Rcpp::Named("ok") = false, Rcpp::Named("code") = code,
                            Rcpp::Named("argument") = argument, Rcpp::Named("index") = index,
                            Rcpp::Named("message") = message);
}

}  // namespace nlgc_r

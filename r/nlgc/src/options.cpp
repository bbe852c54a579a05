/*
 * Translates the settings list from R into the library's options, entry by entry, with text for
 * the choices and the seed. Unrecognised names fall back to a default instead of failing, so a
 * misspelt one goes unnoticed here. The cancel callback is left for the caller to set.
 */
#include <charconv>
#include <string>

#include "glue.h"

namespace nlgc_r {

namespace {

nlgc::Transform transform_named(const std::string& name) {
  if (name == "none") return nlgc::Transform::none;
  if (name == "ranks") return nlgc::Transform::ranks;
  if (name == "differences") return nlgc::Transform::differences;
  return nlgc::Transform::standardise;
}

// The seed comes as decimal digits: an R double holds whole numbers exactly only below 2^53.
std::uint64_t seed_from(const std::string& digits) {
  // from_chars takes no sign for an unsigned type, no leading space and no prefix. It stops at the
  // first other character, so "12a" yields 12 and only the end check refuses it; 2^64 and empty
  // text set the error. The exception thrown here is what guarded reports as bad_seed.
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
  if (error != std::errc() || end != digits.data() + digits.size())
    throw std::out_of_range("seed");
  return seed;
}

}  // namespace

nlgc::Options options_from(const Rcpp::List& options) {
  nlgc::Options o;
  o.transform = transform_named(Rcpp::as<std::string>(options["transform"]));
  o.missing = Rcpp::as<std::string>(options["missing"]) == "drop" ? nlgc::Missing::drop
                                                                  : nlgc::Missing::refuse;
  o.lags.cause = Rcpp::as<int>(options["lag_cause"]);
  o.lags.effect = Rcpp::as<int>(options["lag_effect"]);
  o.lags.conditioning = Rcpp::as<std::vector<int>>(options["lag_conditioning"]);
  o.bandwidth = Rcpp::as<double>(options["bandwidth"]);
  o.sharpening_bandwidth = Rcpp::as<double>(options["sharpening_bandwidth"]);
  o.sharpening = Rcpp::as<bool>(options["sharpening"]);
  o.variance_lags = Rcpp::as<int>(options["variance_lags"]);
  o.threads = Rcpp::as<int>(options["threads"]);
  o.permutation.surrogates = Rcpp::as<int>(options["surrogates"]);
  o.permutation.neighbours = Rcpp::as<int>(options["neighbours"]);
  o.permutation.seed = seed_from(Rcpp::as<std::string>(options["seed"]));
  o.permutation.neighbourhood = Rcpp::as<std::string>(options["neighbourhood"]) == "nearest"
                                    ? nlgc::Neighbourhood::nearest
                                    : nlgc::Neighbourhood::adaptive;
  return o;
}

}  // namespace nlgc_r

// Prints the bits of the library's results for the configurations on standard input, so that
// the Python tests can compare the module's results with the C++ API's, bit for bit.
//
//   nlgc_python_api_bits SERIES_FILE...     (each file: numbers separated by white space)
//
// One configuration per input line, the series by their index among the files:
//   test CAUSE EFFECT COND TRANSFORM LAG_CAUSE LAG_EFFECT LAG_COND BANDWIDTH SHARPENING K
//        SURROGATES NEIGHBOURS SEED
//   both X Y COND BANDWIDTH SHARPENING K
// COND: "-" or indices joined by ","; LAG_COND: "-" or lags joined by ","; TRANSFORM: none,
// standardise or ranks; BANDWIDTH, SHARPENING: numbers as strtod reads them (hex floats keep
// every bit), 0 for the default rule, SHARPENING "off" for none; K: 0 for the default;
// SURROGATES 0: none.
//
// One output line per result (four for "both"):
//   n d K bandwidth sharpening T2 T2_z p_T2 HJ HJ_z p_HJ PERMUTATION FLAGS
// every double as the 16 hex digits of its bits; PERMUTATION "-" or
// B,k,seed,p_T2,p_HJ,T2_mean,T2_sd,HJ_mean,HJ_sd; FLAGS: per series three digits 0/1
// (not_finite no_variance too_large) joined by ",", then ";" and the
// identical pairs as a-b joined by "," , then ";" and the two digits T2, HJ variance unreliable.
// A refused configuration prints "error CODE MESSAGE".
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "nlgc/nlgc.hpp"

namespace {

std::vector<double> read_series(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(2);
  }
  std::vector<double> values;
  std::string word;
  while (in >> word) values.push_back(std::strtod(word.c_str(), nullptr));
  return values;
}

std::vector<int> int_list(const std::string& word) {
  std::vector<int> list;
  if (word == "-") return list;
  std::stringstream in(word);
  std::string item;
  while (std::getline(in, item, ',')) list.push_back(std::atoi(item.c_str()));
  return list;
}

nlgc::Transform transform_named(const std::string& name) {
  if (name == "none") return nlgc::Transform::none;
  if (name == "ranks") return nlgc::Transform::ranks;
  if (name == "differences") return nlgc::Transform::differences;
  return nlgc::Transform::standardise;
}

std::string bits(double value) {
  std::uint64_t b;
  std::memcpy(&b, &value, sizeof b);
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, b);
  return text;
}

std::string describe(const nlgc::Result& r) {
  std::ostringstream out;
  out << r.n << ' ' << r.d << ' ' << r.variance_lags << ' ' << bits(r.bandwidth) << ' '
      << bits(r.sharpening_bandwidth) << ' ' << bits(r.T2) << ' ' << bits(r.T2_z) << ' '
      << bits(r.p_T2) << ' ' << bits(r.HJ) << ' ' << bits(r.HJ_z) << ' ' << bits(r.p_HJ) << ' ';
  if (r.permutation) {
    const nlgc::PermutationResult& p = *r.permutation;
    out << p.surrogates << ',' << p.neighbours << ',' << p.seed << ',' << bits(p.p_T2) << ','
        << bits(p.p_HJ) << ',' << bits(p.T2_mean) << ',' << bits(p.T2_sd) << ','
        << bits(p.HJ_mean) << ',' << bits(p.HJ_sd);
  } else {
    out << '-';
  }
  out << ' ';
  const nlgc::Diagnostics& d = r.diagnostics;
  for (std::size_t s = 0; s < d.series.size(); ++s) {
    const nlgc::SeriesFlags& f = d.series[s];
    out << (s ? "," : "") << f.not_finite << f.no_variance << f.too_large << f.persistent << ':'
        << bits(f.autocorrelation) << ':' << bits(f.effective_size);
  }
  out << ';';
  for (std::size_t i = 0; i < d.identical.size(); ++i)
    out << (i ? "," : "") << d.identical[i].first << '-' << d.identical[i].second;
  out << ';' << d.T2_variance_unreliable << d.HJ_variance_unreliable;
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<double>> files;
  for (int i = 1; i < argc; ++i) files.push_back(read_series(argv[i]));
  const auto series = [&](int index) { return nlgc::Series(files.at(index)); };

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string kind, conditioning_word;
    int cause = 0, effect = 0;
    in >> kind >> cause >> effect >> conditioning_word;
    std::vector<nlgc::Series> conditioning;
    for (int index : int_list(conditioning_word)) conditioning.push_back(series(index));

    nlgc::Options options;
    std::string transform, lag_conditioning, bandwidth, sharpening;
    if (kind == "test") {
      in >> transform >> options.lags.cause >> options.lags.effect >> lag_conditioning;
      options.transform = transform_named(transform);
      options.lags.conditioning = int_list(lag_conditioning);
    }
    in >> bandwidth >> sharpening >> options.variance_lags;
    options.bandwidth = std::strtod(bandwidth.c_str(), nullptr);
    if (sharpening == "off")
      options.sharpening = false;
    else
      options.sharpening_bandwidth = std::strtod(sharpening.c_str(), nullptr);
    if (kind == "test")
      in >> options.permutation.surrogates >> options.permutation.neighbours >>
          options.permutation.seed;
    try {
      if (kind == "test") {
        std::cout << describe(nlgc::run_test(series(cause), series(effect), conditioning,
                                             options))
                  << '\n';
      } else {
        for (const nlgc::Result& r :
             nlgc::run_both_directions(series(cause), series(effect), conditioning, options))
          std::cout << describe(r) << '\n';
      }
    } catch (const nlgc::Error& e) {
      std::cout << "error " << static_cast<int>(e.code()) << ' ' << e.what() << '\n';
    }
  }
  return 0;
}

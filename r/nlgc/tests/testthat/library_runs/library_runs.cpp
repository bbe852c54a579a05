// The library's own results for the R tests, as hex floats: the bits the package must give.
//
//   library_runs test|both[+plain][+drop] <transform> <lag x> <lag y> <conditioning lags, comma-separated, or ->
//                <bandwidth> <sharpening bandwidth> <variance lags> <threads>
//                <surrogates> <neighbours> <seed> <cause file> <effect file> [conditioning files]
//
// The series files hold raw doubles in the machine's byte order (R's writeBin); bandwidths are
// read with strtod, so hex floats pass exactly. One line per result: n d bandwidth
// sharpening_bandwidth variance_lags T2 T2_z p_T2 HJ HJ_z p_HJ, then for permutation p-values
// surrogates neighbours seed p_T2 p_HJ T2_mean T2_sd HJ_mean HJ_sd.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlgc/nlgc.hpp>

namespace {

std::vector<double> read_doubles(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> values(bytes.size() / sizeof(double));
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
  return values;
}

void print(const nlgc::Result& r) {
  std::printf("%d %d %a %a %d %a %a %a %a %a %a", r.n, r.d, r.bandwidth, r.sharpening_bandwidth,
              r.variance_lags, r.T2, r.T2_z, r.p_T2, r.HJ, r.HJ_z, r.p_HJ);
  if (r.permutation) {
    const nlgc::PermutationResult& p = *r.permutation;
    std::printf(" %d %d %llu %a %a %a %a %a %a", p.surrogates, p.neighbours,
                static_cast<unsigned long long>(p.seed), p.p_T2, p.p_HJ, p.T2_mean, p.T2_sd,
                p.HJ_mean, p.HJ_sd);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 15) {
    std::fprintf(stderr, "usage: see the head of library_runs.cpp\n");
    return 2;
  }
  // The mode ("test" or "both") may carry the switches "+plain" (no sharpening) and "+drop"
  // (incomplete observations left out).
  const std::string switches = argv[1], transform = argv[2];
  const std::string mode = switches.substr(0, switches.find('+'));
  nlgc::Options options;
  options.sharpening = switches.find("+plain") == std::string::npos;
  if (switches.find("+drop") != std::string::npos) options.missing = nlgc::Missing::drop;
  options.transform = transform == "ranks"         ? nlgc::Transform::ranks
                      : transform == "none"        ? nlgc::Transform::none
                      : transform == "differences" ? nlgc::Transform::differences
                                                   : nlgc::Transform::standardise;
  options.lags.cause = std::atoi(argv[3]);
  options.lags.effect = std::atoi(argv[4]);
  if (std::string(argv[5]) != "-") {
    std::stringstream lags(argv[5]);
    for (std::string lag; std::getline(lags, lag, ',');) options.lags.conditioning.push_back(std::stoi(lag));
  }
  options.bandwidth = std::strtod(argv[6], nullptr);
  options.sharpening_bandwidth = std::strtod(argv[7], nullptr);
  options.variance_lags = std::atoi(argv[8]);
  options.threads = std::atoi(argv[9]);
  options.permutation.surrogates = std::atoi(argv[10]);
  options.permutation.neighbours = std::atoi(argv[11]);
  options.permutation.seed = std::strtoull(argv[12], nullptr, 10);

  const std::vector<double> cause = read_doubles(argv[13]), effect = read_doubles(argv[14]);
  std::vector<std::vector<double>> given;
  for (int i = 15; i < argc; ++i) given.push_back(read_doubles(argv[i]));
  std::vector<nlgc::Series> conditioning(given.begin(), given.end());
  try {
    if (mode == "both") {
      for (const nlgc::Result& r : nlgc::run_both_directions(cause, effect, conditioning, options))
        print(r);
    } else {
      print(nlgc::run_test(cause, effect, conditioning, options));
    }
  } catch (const nlgc::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

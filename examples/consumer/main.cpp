// One test of "x does not Granger-cause y given q" on the example series, through the library.
//   nlgc_consumer [folder with x.txt, y.txt, q.txt]
//   nlgc_consumer --version
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlgc/nlgc.hpp>
#include <nlgc/version.hpp>

static std::vector<double> read_series(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istream_iterator<double>(in), std::istream_iterator<double>()};
}

int main(int argc, char** argv) try {
  const std::string dir = argc > 1 ? argv[1] : ".";
  if (dir == "--version") {
    std::printf("%s\n", nlgc::version);
    return 0;
  }
  const auto x = read_series(dir + "/x.txt"), y = read_series(dir + "/y.txt"),
             q = read_series(dir + "/q.txt");
  const nlgc::Result r = nlgc::run_test(x, y, {q});
  std::printf("n=%d T2_z=%.6f p_T2=%.6f HJ_z=%.6f p_HJ=%.6f\n", r.n, r.T2_z, r.p_T2, r.HJ_z,
              r.p_HJ);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "nlgc_consumer: %s\n", e.what());
  return 1;
}

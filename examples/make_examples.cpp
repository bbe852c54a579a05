// Writes the example series x.txt, y.txt, q.txt and u.txt (1000 values each) into the
// directory given as the argument (default: the current one).
//
//   q[t] = 0.6 q[t-1] + e                        common driver of x and y
//   x[t] = 0.5 x[t-1] + 0.5 q[t-1] + e           autoregressive cause
//   y[t] = 0.2 y[t-1] + 0.5 q[t-1] + 0.9 (x[t-1]^2 - 1) + 0.5 e
//                                                effect: driven by x's last value, nonlinearly
//   u[t] = 0.5 u[t-1] + e                        unrelated series for nlgc_4vars
//
// so X Granger-causes Y, also given Q (and U), while Y does not Granger-cause X. The noise e
// is a fresh standard-normal-like draw each time (the sum of 12 uniforms minus 6) from a fixed
// seed. Only additions and multiplications of doubles are used, so the files come out the
// same on every machine.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kValues = 1000;
constexpr int kBurnIn = 200;  // steps dropped so that the start value 0 is forgotten

// splitmix64: a small generator whose output is fixed by its seed alone.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double uniform() {  // in [0, 1), 53 random bits
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1p-53;
  }
  double noise() {  // mean 0, variance 12 * 1/12 = 1
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }

 private:
  std::uint64_t state_;
};

bool write_series(const std::string& path, const std::vector<double>& values) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  for (int t = kBurnIn; t < kBurnIn + kValues; ++t) std::fprintf(f, "%.6f\n", values[t]);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
  Random random(20240611);
  const int steps = kBurnIn + kValues;
  std::vector<double> q(steps, 0.0), x(steps, 0.0), y(steps, 0.0), u(steps, 0.0);
  for (int t = 1; t < steps; ++t) {
    q[t] = 0.6 * q[t - 1] + random.noise();
    x[t] = 0.5 * x[t - 1] + 0.5 * q[t - 1] + random.noise();
    y[t] = 0.2 * y[t - 1] + 0.5 * q[t - 1] + 0.9 * (x[t - 1] * x[t - 1] - 1.0) +
           0.5 * random.noise();
    u[t] = 0.5 * u[t - 1] + random.noise();
  }
  for (const auto& [name, series] : {std::pair{"x.txt", &x}, std::pair{"y.txt", &y},
                                     std::pair{"q.txt", &q}, std::pair{"u.txt", &u}}) {
    if (!write_series(dir + name, *series)) {
      std::fprintf(stderr, "Error: unable to write %s%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}

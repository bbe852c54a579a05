#include "cases.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "shapes.h"

namespace nlgc_test {

// An empty list stands for lag 1 on each series; a list that is not empty needs one entry per
// series.
int Case::conditioning_lag(int series) const {
  return lags.conditioning.empty() ? 1 : lags.conditioning[static_cast<std::size_t>(series)];
}

int Case::largest_lag() const {
  int L = std::max(lags.cause, lags.effect);
  for (int s = 0; s < k(); ++s) L = std::max(L, conditioning_lag(s));
  return L;
}

bool Case::programs_configuration() const {
  return (k() == 1 || k() == 2) && largest_lag() == 1;
}

std::vector<nlgc::Series> Case::conditioning_series() const {
  return {conditioning.begin(), conditioning.end()};
}

nlgc::Options Case::options(int threads) const {
  nlgc::Options o;
  o.transform = transform;
  o.lags = lags;
  o.bandwidth = bandwidth;
  o.sharpening_bandwidth = sharpening_bandwidth;
  o.sharpening = sharpening;
  o.variance_lags = variance_lags;
  o.threads = threads;
  o.missing = missing;
  return o;
}

namespace {

std::vector<double> literal_differences(const std::vector<double>& s) {
  std::vector<double> d;
  for (std::size_t t = 1; t < s.size(); ++t) d.push_back(s[t] - s[t - 1]);
  return d;
}

}  // namespace

Case on_differences(const Case& c) {
  if (c.transform != nlgc::Transform::differences) return c;
  Case d = c;
  d.transform = nlgc::Transform::standardise;
  d.cause = literal_differences(c.cause);
  d.effect = literal_differences(c.effect);
  for (auto& s : d.conditioning) s = literal_differences(s);
  return d;
}

int complete_observations(const Case& c) {
  if (c.transform == nlgc::Transform::differences) return complete_observations(on_differences(c));
  const int L = c.largest_lag();
  auto finite_lags = [&](const std::vector<double>& s, int t, int lags) {
    for (int m = 0; m < lags; ++m)
      if (!std::isfinite(s[static_cast<std::size_t>(t - m)])) return false;
    return true;
  };
  int complete = 0;
  for (int t = L - 1; t < c.N() - 1; ++t) {
    bool ok = finite_lags(c.cause, t, c.lags.cause) && finite_lags(c.effect, t, c.lags.effect) &&
              std::isfinite(c.effect[static_cast<std::size_t>(t + 1)]);
    for (int s = 0; s < c.k(); ++s) ok = ok && finite_lags(c.conditioning[s], t, c.conditioning_lag(s));
    complete += ok;
  }
  return complete;
}

namespace {

// Default (half the time), ordinary, or so small that nearly every kernel underflows.
double pick_bandwidth(RandomSource& rng, double top) {
  // The result 0.0 means the default rule and costs one draw, the other branches two. An ordinary
  // bandwidth runs from 0.1 to 10^top, about 3.16 for top 0.5; a tiny one from 0.0001 to 0.01.
  const double p = rng.unit();
  if (p < 0.5) return 0.0;
  if (p < 0.95) return std::pow(10.0, rng.between(-1.0, top));
  return std::pow(10.0, rng.between(-4.0, -2.0));
}

const char* transform_name(nlgc::Transform t) {
  switch (t) {
    case nlgc::Transform::none: return "none";
    case nlgc::Transform::standardise: return "standardise";
    case nlgc::Transform::ranks: return "ranks";
    case nlgc::Transform::differences: return "differences";
  }
  return "?";
}

// A NaN, +inf or -inf at a few places of any series; an explicit K that the complete
// observations no longer allow goes back to the default. Gaps that leave fewer than two
// complete observations are taken out again.
void put_gaps(Case& c, RandomSource& rng, std::ostringstream& story) {
  const Case before = c;
  const double values[] = {std::nan(""), INFINITY, -INFINITY};
  const int gaps = rng.between(1, std::max(1, c.N() / 8));
  for (int g = 0; g < gaps; ++g) {
    const int series = rng.between(0, 1 + c.k());
    std::vector<double>& s =
        series == 0 ? c.cause : series == 1 ? c.effect : c.conditioning[series - 2];
    s[static_cast<std::size_t>(rng.between(0, c.N() - 1))] = values[rng.between(0, 2)];
  }
  c.missing = nlgc::Missing::drop;
  const int n = complete_observations(c);
  if (n < 2) {
    c = before;
    return;
  }
  if (c.variance_lags >= n) c.variance_lags = 0;
  // How many they leave is counted by describe, on the lags the case ends up with.
  story << ", " << gaps << (gaps == 1 ? " gap" : " gaps");
}

Case draw_case(std::uint64_t seed, int k, bool four_runs, int max_n, bool gaps) {
  RandomSource rng(seed);
  Case c;
  c.seed = seed;
  c.four_runs = four_runs;

  if (rng.chance(0.4)) {
    // lag 1 throughout, listed or left to the default
    if (rng.chance(0.5)) c.lags.conditioning.assign(static_cast<std::size_t>(k), 1);
  } else {
    c.lags.cause = rng.between(1, 3);
    c.lags.effect = rng.between(1, 3);
    for (int s = 0; s < k; ++s) c.lags.conditioning.push_back(rng.between(1, 3));
  }
  const int L = [&] {
    int l = std::max(c.lags.cause, c.lags.effect);
    for (const int lag : c.lags.conditioning) l = std::max(l, lag);
    return l;
  }();

  max_n = std::max(max_n, 2);
  int n;
  if (rng.chance(0.15)) {
    n = rng.between(2, std::min(4, max_n));
  } else {
    const double u = rng.unit();  // squared: mostly short runs, now and then a long one
    n = std::min(max_n, 2 + static_cast<int>(u * u * (max_n - 1)));
  }
  const int N = n + L;

  const nlgc::Transform transforms[] = {nlgc::Transform::none, nlgc::Transform::standardise,
                                        nlgc::Transform::ranks};
  c.transform = transforms[rng.between(0, 2)];
  c.bandwidth = pick_bandwidth(rng, 0.5);
  c.sharpening_bandwidth = pick_bandwidth(rng, 0.7);
  if (rng.chance(0.4)) c.variance_lags = rng.between(1, std::min(12, n - 1));

  Shape shapes[5];
  const char* scenario =
      pick_shapes(static_cast<int>(seed % 1000), shapes, 2 + k, rng);
  std::ostringstream story;
  story << scenario << ":";
  c.cause = make_series(shapes[0], N, rng);
  c.effect = make_series(shapes[1], N, rng);
  story << " cause " << name(shapes[0]) << ", effect " << name(shapes[1]);
  for (int s = 0; s < k; ++s) {
    c.conditioning.push_back(make_series(shapes[2 + s], N, rng));
    story << ", conditioning " << s << " " << name(shapes[2 + s]);
  }
  // Drawn last, so that the cases drawn before these choices existed keep their series.
  c.sharpening = !rng.chance(0.2);
  // From a stream of its own, so that the cases without differences keep every draw. The
  // differences need one value more than the levels for the same observations.
  RandomSource differencing(seed ^ 0x9e3779b97f4a7c15ULL);
  if (!four_runs && n >= 3 && differencing.chance(0.2)) {
    c.transform = nlgc::Transform::differences;
    if (c.variance_lags >= n - 1) c.variance_lags = 0;
  }
  if (gaps && !four_runs && n >= 6 && rng.chance(0.33)) put_gaps(c, rng, story);
  c.story = story.str();
  return c;
}

void give_layout(Case& c, const nlgc::kernels::Layout& layout) {
  c.lags.cause = layout.cause;
  c.lags.effect = layout.effect;
  c.lags.conditioning.clear();
  for (int left = layout.conditioning; left > 0; left -= 3)
    c.lags.conditioning.push_back(std::min(left, 3));
  const int N = c.largest_lag() + 3;
  auto lengthen = [N](std::vector<double>& s) {
    for (std::size_t t = 0; s.size() < static_cast<std::size_t>(N); ++t) s.push_back(s[t]);
  };
  lengthen(c.cause);
  lengthen(c.effect);
  for (auto& s : c.conditioning) lengthen(s);
  const int n = c.N() - c.largest_lag() - (c.transform == nlgc::Transform::differences);
  if (c.variance_lags >= n) c.variance_lags = n - 1;
}

}  // namespace

Case random_case(std::uint64_t seed, int k, bool four_runs, int max_n) {
  return draw_case(seed, k, four_runs, max_n, true);
}

Case random_case_of_layout(std::uint64_t seed, const nlgc::kernels::Layout& layout, int max_n) {
  const int k = (layout.conditioning + 2) / 3;
  Case c = random_case(seed, k, false, max_n);
  give_layout(c, layout);
  // The gaps were kept for the lags drawn first; under the layout's lags (and with the values
  // repeated to lengthen the series) they may leave fewer complete observations than two, or
  // than K + 1. Such a case is drawn again without its gaps, as put_gaps does.
  if (c.missing == nlgc::Missing::drop) {
    const int complete = complete_observations(c);
    if (complete < 2) {
      c = draw_case(seed, k, false, max_n, false);
      give_layout(c, layout);
    } else if (c.variance_lags >= complete) {
      c.variance_lags = 0;
    }
  }
  return c;
}

std::string describe(const Case& c) {
  std::ostringstream out;
  out.precision(17);
  out << (c.four_runs ? "four runs" : "one test") << ", k=" << c.k() << ", lags " << c.lags.cause
      << " " << c.lags.effect << " [";
  for (std::size_t s = 0; s < c.lags.conditioning.size(); ++s)
    out << (s ? " " : "") << c.lags.conditioning[s];
  out << "]";
  if (!c.four_runs) out << ", " << transform_name(c.transform);
  const int differenced = c.transform == nlgc::Transform::differences;
  out << ", N=" << c.N() << " n=" << c.N() - differenced - c.largest_lag() << ", bandwidth ";
  if (c.bandwidth == 0.0) out << "default"; else out << c.bandwidth;
  out << ", sharpening ";
  if (c.sharpening_bandwidth == 0.0) out << "default"; else out << c.sharpening_bandwidth;
  if (!c.sharpening) out << " (off)";
  out << ", K ";
  if (c.variance_lags == 0) out << "default"; else out << c.variance_lags;
  out << " (" << c.story << ")";
  if (c.missing == nlgc::Missing::drop)
    out << ", " << complete_observations(c) << " of " << c.N() - differenced - c.largest_lag()
        << " observations complete";
  return out.str();
}

}  // namespace nlgc_test

// The coordinate columns of a run: their order and windows for mixed lags, the kernel groups
// over them, and each column transformed on its own, on the library and the general reference.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "stats/embedding.h"
#include "reference/general_reference.h"
#include "kernels/shape.h"
#include "stats/one_test_pipeline.h"

namespace nlgc_test {
namespace {

namespace gen = nlgc_ref::general;
using nlgc::Transform;
using Series = std::vector<double>;
using Columns = std::vector<std::vector<double>>;

// The series and lags of one run, and what each variant makes of them.
struct Inputs {
  Series cause, effect;
  std::vector<Series> conditioning;
  nlgc::Lags lags;
};

struct EmbeddingVariant {
  std::string name;
  // The columns after the transforms, in turn.
  std::function<Columns(const Inputs&, const std::vector<Transform>&)> columns;
  // The coordinates of each kernel group, in the order their squares are added.
  std::function<std::array<std::vector<int>, 4>(const Inputs&)> groups;
};

gen::Config config_of(const Inputs& r) {
  gen::Config c;
  c.cause = r.cause;
  c.effect = r.effect;
  c.conditioning = r.conditioning;
  c.lag_cause = r.lags.cause;
  c.lag_effect = r.lags.effect;
  c.lag_conditioning = r.lags.conditioning;
  return c;
}

std::vector<EmbeddingVariant> variants() {
  return {
      {"library",
       [](const Inputs& r, const std::vector<Transform>& transforms) {
         const std::vector<nlgc::Series> conditioning(r.conditioning.begin(), r.conditioning.end());
         const nlgc::stats::Embedding e =
             nlgc::stats::embed(r.cause, r.effect, conditioning, r.lags);
         return nlgc::stats::transformed_columns(e.columns, e.n, transforms);
       },
       [](const Inputs& r) {
         const std::vector<nlgc::Series> conditioning(r.conditioning.begin(), r.conditioning.end());
         const nlgc::kernels::Layout layout =
             nlgc::stats::embed(r.cause, r.effect, conditioning, r.lags).layout;
         std::array<std::vector<int>, 4> groups;
         for (int g = 0; g < 4; ++g)
           for (int c = 0; c < layout.coords(); ++c)
             if (nlgc::kernels::in_group(layout, g, c)) groups[g].push_back(c);
         return groups;
       }},
      {"general reference",
       [](const Inputs& r, const std::vector<Transform>& transforms) {
         Columns columns = gen::embed(config_of(r));
         for (auto& column : columns) gen::transform(column, transforms);
         return columns;
       },
       [](const Inputs& r) { return gen::kernel_groups(config_of(r)); }},
  };
}

// A series whose value at time t is base + t.
Series timeline(double base, int N) {
  Series s;
  for (int t = 0; t < N; t++) s.push_back(base + t);
  return s;
}

TEST(Embedding, MixedLagsOrderAndWindows) {
  // lX = 2, lY = 1, lQ = 3, lU = 2: L = 3, n = 8 - 3, observation i at time t = 2 + i.
  const int N = 8;
  Inputs run{timeline(100, N), timeline(200, N), {timeline(300, N), timeline(400, N)}, {}};
  run.lags.cause = 2;
  run.lags.effect = 1;
  run.lags.conditioning = {3, 2};
  // Each coordinate: its series (by base) and its time offset from t.
  const struct {
    double base;
    int offset;
  } expected[] = {{100, 0},  {100, -1}, {200, 0}, {200, 1}, {300, 0},
                  {300, -1}, {300, -2}, {400, 0}, {400, -1}};
  EXPECT_EQ(9, nlgc::coordinates(run.lags, 2));
  for (const EmbeddingVariant& variant : variants()) {
    for (const auto& transforms : {std::vector<Transform>{}, std::vector<Transform>{Transform::none}}) {
      SCOPED_TRACE(variant.name + ", " + std::to_string(transforms.size()) + " transforms");
      const Columns columns = variant.columns(run, transforms);
      ASSERT_EQ(9u, columns.size());
      for (int c = 0; c < 9; c++) {
        Series window;
        for (int i = 0; i < 5; i++) window.push_back(expected[c].base + 2 + i + expected[c].offset);
        EXPECT_BITS_EACH(window, columns[c]) << "coordinate " << c;
      }
    }
  }
}

TEST(Embedding, KernelGroups) {
  const int N = 8;
  // x0 x1 y0 z q0 q1 q2 u0 u1, and the bivariate x0 y0 y1 z
  Inputs mixed{timeline(0, N), timeline(10, N), {timeline(20, N), timeline(30, N)}, {}};
  mixed.lags.cause = 2;
  mixed.lags.conditioning = {3, 2};
  Inputs bivariate{timeline(0, N), timeline(10, N), {}, {}};
  bivariate.lags.effect = 2;
  const struct {
    const char* name;
    const Inputs* run;
    std::array<std::vector<int>, 4> groups;  // all; all but the lead; all but the cause;
                                             // the effect and conditioning ones
  } rows[] = {
      {"mixed lags", &mixed,
       {{{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6, 7, 8},
         {2, 4, 5, 6, 7, 8}}}},
      {"bivariate, two effect lags", &bivariate, {{{0, 1, 2, 3}, {0, 1, 2}, {1, 2, 3}, {1, 2}}}},
  };
  for (const EmbeddingVariant& variant : variants())
    for (const auto& row : rows) {
      SCOPED_TRACE(variant.name + ", " + row.name);
      EXPECT_EQ(row.groups, variant.groups(*row.run));
    }
}

TEST(Embedding, EachWindowTransformedOnItsOwn) {
  // Cause lag 2 on 3 1 4 1 5 9: the windows x_t = 1 4 1 5 and x_{t-1} = 3 1 4 1 rank
  // differently, and the tie 1, 1 ranks by position in each.
  Inputs run{{3, 1, 4, 1, 5, 9}, timeline(0, 6), {}, {}};
  run.lags.cause = 2;
  auto score = [](int rank) { return (rank / 4.0) * 3.464101615; };
  const Series xt = {score(0), score(2), score(1), score(3)};
  const Series xt1 = {score(2), score(0), score(3), score(1)};
  for (const EmbeddingVariant& variant : variants()) {
    SCOPED_TRACE(variant.name);
    const Columns columns = variant.columns(run, {Transform::ranks});
    EXPECT_BITS_EACH(xt, columns[0]);
    EXPECT_BITS_EACH(xt1, columns[1]);
  }
}

TEST(Embedding, TransformsApplyInTurn) {
  // Standardising rounds 1 + 2^-52 and 1 to the same value beside an offset of -600, so
  // ranking afterwards ties them by position, while ranking the raw values does not.
  const Inputs run{{1.0 + 0x1p-52, 1.0, -1000, -1000, -1000, 0}, timeline(0, 6), {}, {}};
  const struct {
    std::vector<Transform> transforms;
    std::vector<int> ranks;
  } rows[] = {{{Transform::ranks}, {4, 3, 0, 1, 2}},
              {{Transform::standardise, Transform::ranks}, {3, 4, 0, 1, 2}}};
  for (const EmbeddingVariant& variant : variants())
    for (const auto& row : rows) {
      SCOPED_TRACE(variant.name + ", " + std::to_string(row.transforms.size()) + " transforms");
      Series expected;
      for (const int rank : row.ranks) expected.push_back((rank / 5.0) * 3.464101615);
      EXPECT_BITS_EACH(expected, variant.columns(run, row.transforms)[0]);
    }
}

}  // namespace
}  // namespace nlgc_test

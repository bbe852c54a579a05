// The random stream of a surrogate against figures derived from the standard's definitions of
// std::seed_seq and std::mt19937_64 (random_stream_figures.py), so that a change of engine,
// seeding or bounded draw fails here on every standard library.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "stats/random_stream.h"
#include "reference/surrogates_reference.h"

namespace {

using nlgc::stats::RandomStream;

// The check value the standard itself gives for the engine: a change of library or engine
// shows here before it shows in the seeding.
TEST(RandomStream, EngineGivesTheStandardsCheckValue) {
  std::mt19937_64 engine;
  engine.discard(9999);
  EXPECT_EQ(engine(), 9981545732273789042ull);
}

TEST(RandomStream, FirstOutputsOfFixedSeeds) {
  struct Case {
    std::uint64_t seed;
    int b;
    std::uint64_t first[3];
  };
  const Case cases[] = {
      {0, 0, {0x88600d1cd817181cull, 0x8b442f133040fc44ull, 0x7c049bb5208db7bfull}},
      {20240611, 3, {0x101ed0cac087db13ull, 0xe40c08e559221201ull, 0xf4a64fe7f4b4a64full}},
      {0xffffffffffffffffull, 2147483647,
       {0xa84318a27d358413ull, 0x73d3c89ddcd9e33bull, 0x718fea2ef0a71788ull}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " b " << c.b);
    RandomStream stream(c.seed, static_cast<std::uint64_t>(c.b));
    nlgc_ref::SurrogateStream reference(c.seed, c.b);
    for (std::uint64_t expected : c.first) {
      EXPECT_EQ(stream.next(), expected);
      EXPECT_EQ(reference.output(), expected);
    }
  }
}

// Seed 7, b 1 gives outputs 0x272a.., 0xb169.., 0xf585.., 0xf599.., 0x005f.., ...: with
// m = 2^63 + 1 the draw accepts only outputs up to 2^63, so the second draw skips three.
TEST(RandomStream, BoundedDrawsRejectTheOutputsAboveTheLastWholeCycle) {
  const std::uint64_t m = (1ull << 63) + 1;
  const std::uint64_t expected[] = {2822206703500424375ull, 26842995783391118ull,
                                    4594291085183464600ull, 3998403766324447820ull};
  RandomStream stream(7, 1);
  for (std::uint64_t e : expected) EXPECT_EQ(stream.below(m), e);

  // one output per draw when nothing is rejected, also for m = 1
  RandomStream small(7, 1);
  const std::uint64_t bounds[] = {1, 2, 3, 10, 1000};
  const std::uint64_t draws[] = {0, 1, 2, 2, 118};
  for (int t = 0; t < 5; ++t) EXPECT_EQ(small.below(bounds[t]), draws[t]) << "m=" << bounds[t];
}

// The draws of production and reference agree over bounds that reject often, rarely or never.
TEST(RandomStream, BoundedDrawsMatchTheReference) {
  const std::uint64_t bounds[] = {1,          2,          3,          5,
                                  7,          60,         1000003,    (1ull << 32) + 1,
                                  1ull << 63, (1ull << 63) + 1, 0xffffffffffffffffull};
  for (std::uint64_t seed : {0ull, 1ull, 0x123456789abcdefull}) {
    for (int b : {0, 1, 199}) {
      RandomStream stream(seed, static_cast<std::uint64_t>(b));
      nlgc_ref::SurrogateStream reference(seed, b);
      for (int round = 0; round < 50; ++round)
        for (std::uint64_t m : bounds)
          ASSERT_EQ(stream.below(m), reference.draw(m))
              << "seed " << seed << " b " << b << " round " << round << " m " << m;
    }
  }
}

}  // namespace

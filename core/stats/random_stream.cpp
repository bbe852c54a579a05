/*
 * Seeds the engine of a surrogate's stream from the seed and the surrogate index.
 */
#include "stats/random_stream.h"

namespace nlgc::stats {

namespace {

std::uint32_t lo32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
std::uint32_t hi32(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

std::mt19937_64 seeded_engine(std::uint64_t seed, std::uint64_t b) {
  // seed_seq keeps 32 bits of each entry, so unsplit 64-bit values would lose their high halves.
  std::seed_seq words{lo32(seed), hi32(seed), lo32(b), hi32(b)};
  return std::mt19937_64(words);
}

}  // namespace

RandomStream::RandomStream(std::uint64_t seed, std::uint64_t b)
    : engine_(seeded_engine(seed, b)) {}

}  // namespace nlgc::stats

/*
 * Draws the machine's random numbers from an installed source or, without one, from a generator
 * seeded by the system on first use.
 */
#include "client/slots/SlotsTypes.h"

#include <memory>
#include <random>

namespace {

std::mt19937& SystemSeeded() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

int DrawFrom(std::mt19937& e, int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi)(e);
}

SlotsRandom::Source& Installed() {
  static SlotsRandom::Source source;
  return source;
}

}  // namespace

int SlotsRandom::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  if (const Source& s = Installed()) {
    int v = s(lo, hi);
    // An installed source may be any function, so its answer is clamped to the range callers index
    // with.
    return v < lo ? lo : v > hi ? hi : v;
  }
  return DrawFrom(SystemSeeded(), lo, hi);
}

void SlotsRandom::SetSource(Source source) { Installed() = std::move(source); }

void SlotsRandom::Seed(std::uint32_t seed) {
  // Shared, so copies of the std::function advance one generator.
  auto gen = std::make_shared<std::mt19937>(seed);
  Installed() = [gen](int lo, int hi) { return DrawFrom(*gen, lo, hi); };
}

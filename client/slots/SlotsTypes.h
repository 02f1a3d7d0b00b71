// The reel machine's enumerations, its script-wide settings (SlotsData) and its random source.
// The random source draws every choice the machine makes (a new board's start index, the
// stand-ins for long-symbol pieces near a stop); tests install a seeded one.
#pragma once
#include <cstdint>
#include <functional>

enum class SpinType { Vertical = 0, Horizontal = 1 };
enum class SlotsDirection { UpToDown = 0, DownToUp = 1, LeftToRight = 2, RightToLeft = 3 };

class SlotsData {
 public:
  static inline int themeId = 0;
  static inline float bet = 0;
  // Multiplies all reel time (2: everything happens twice as fast).
  static inline float speedLevel = 1;
  static void Reset() {
    themeId = 0;
    bet = 0;
    speedLevel = 1;
  }
};

class SlotsRandom {
 public:
  // A whole number drawn uniformly from lo..hi (both included; lo when hi < lo).
  using Source = std::function<int(int lo, int hi)>;
  static int Range(int lo, int hi);
  // Replaces the source (an empty one puts back the default, seeded from the system).
  static void SetSource(Source source);
  // A deterministic source: the same seed draws the same numbers.
  static void Seed(std::uint32_t seed);
};

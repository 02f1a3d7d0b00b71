/*
 * Turns amounts into text, plain, with thousands commas, or shortened by a suffix. The shortened
 * form takes its row of limits from numLen and falls back to the plain number when no suffix
 * reaches far enough.
 */
#include "client/slots/SlotsUtil.h"

#include <charconv>
#include <cmath>

namespace {

std::string Digits(double whole) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
  if (ec != std::errc()) return {};
  return std::string(buf, end);
}

// The first bound of the full value and the upper bound of each suffix, per length class.
// Classes 3-4, 5-6, 7-8, 9-10 (exponents of ten).
constexpr int kBounds[4][6] = {{4, 7, 9, 12, 15, 18},
                               {5, 8, 11, 14, 17, 20},
                               {6, 10, 13, 16, 19, 22},
                               {8, 12, 15, 18, 21, 24}};
constexpr const char* kSuffix[5] = {"K", "M", "B", "T", "Q"};

}  // namespace

std::string SlotsUtil::PlainNumber(double val) {
  if (std::isfinite(val) && val == std::floor(val) && std::fabs(val) < 1e21) return Digits(val);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, val);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string SlotsUtil::Grouped(double val) {
  double r = std::round(val);  // half away from zero
  std::string digits = Digits(std::fabs(r));
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes wherever a multiple of three digits remains: 1234567 gets one before the 2 and
    // one before the 5.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[static_cast<size_t>(i)];
  }
  return (r < 0 ? "-" : "") + out;
}

std::string SlotsUtil::GetStaticLengthCureency(double val, int numLen) {
  const std::string s = PlainNumber(val);
  // The negated test also catches NaN and negative values.
  if (!(val >= 1000)) return s;  // below 1000 (and not a number)
  if (numLen <= 2) {
    double from = 1e3;
    for (const char* suffix : kSuffix) {
      if (val < from * 1e3) return Grouped(std::floor(val / from)) + suffix;
      from *= 1e3;
    }
    return s;
  }
  if (numLen > 10) return s;
  // With numLen 3 the limits begin at 10^4 and 10^7, so 9999 gives 9,999, 1234567 gives 1234K and
  // 12345678 gives 12M. Suffixed values are cut down, not rounded.
  const int* b = kBounds[(numLen - 3) / 2];
  if (val < std::pow(10.0, b[0])) return Grouped(val);
  double divisor = 1e3;
  for (int i = 0; i < 5; ++i, divisor *= 1e3)
    if (val < std::pow(10.0, b[i + 1])) return Digits(std::floor(val / divisor)) + kSuffix[i];
  return s;
}

#include "bundlekit/Md5.h"

namespace bundlekit {

namespace {

// Lower-case hexadecimal digits, checked without a branch per character (hashes are random
// digits, which defeat branch prediction; a manifest checks two per bundle).
struct HexTable {
  bool digit[256] = {};
  constexpr HexTable() {
    for (int c = '0'; c <= '9'; ++c) digit[c] = true;
    for (int c = 'a'; c <= 'f'; ++c) digit[c] = true;
  }
};
constexpr HexTable kLowerHex;

}  // namespace

bool IsLowerHex(std::string_view s) {
  unsigned bad = 0;
  for (char c : s) bad |= !kLowerHex.digit[static_cast<unsigned char>(c)];
  return bad == 0;
}

bool IsMd5Hex(std::string_view s) { return s.size() == 32 && IsLowerHex(s); }

}  // namespace bundlekit

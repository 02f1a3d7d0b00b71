/*
 * Maps a key's input name to its number by trying the named table, then single characters, then
 * function keys, then mouse buttons. The first form that matches decides.
 */
#include "engine/ui/KeyCodes.h"

#include <string>
#include <unordered_map>

namespace engine::ui {

int KeyCodeOf(std::string_view keyName) {
  static const std::unordered_map<std::string_view, int> named = {
      {"backspace", 8},     {"tab", 9},          {"return", 13},        {"escape", 27},       {"space", 32},
      {"delete", 127},      {"enter", 271},      {"up", 273},           {"down", 274},        {"right", 275},
      {"left", 276},        {"insert", 277},     {"home", 278},         {"end", 279},         {"page up", 280},
      {"page down", 281},   {"right shift", 303}, {"left shift", 304},  {"right ctrl", 305},  {"left ctrl", 306},
      {"right alt", 307},   {"left alt", 308},   {"menu", 319}};
  if (auto it = named.find(keyName); it != named.end()) return it->second;
  if (keyName.size() == 1) {
    unsigned char c = static_cast<unsigned char>(keyName[0]);
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    // A lone space character gives -1; that key is known only as "space".
    if (c > 32 && c < 127) return c;
    return -1;
  }
  // The letter "f" alone was answered above as a single character. "f1" gives 282 and "f15" gives
  // 296; "f0", "f16" and "fx" give -1.
  if (keyName.size() >= 2 && keyName[0] == 'f') {
    int n = 0;
    for (char c : keyName.substr(1)) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 15 ? 281 + n : -1;
  }
  if (keyName.size() == 7 && keyName.substr(0, 6) == "mouse " && keyName[6] >= '0' && keyName[6] <= '6')
    return 323 + (keyName[6] - '0');
  return -1;
}

}  // namespace engine::ui

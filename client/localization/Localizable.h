// The host's own named texts. These are the built-in English defaults; the language tables
// replace them when the player's language is loaded.
#pragma once
#include <string>

class Localizable {
 public:
  static inline std::string Confirm = "Confirm";
  static inline std::string Cancel = "Cancel";
  static inline std::string InitFaild = "Failed initialization! Code:";
};

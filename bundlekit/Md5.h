// MD5 as bundlekit writes it: the engine's helper (32 lower-case hexadecimal digits), and the
// check that a published hash has that form. Every file that comes from the content server is
// verified against the hash its list publishes.
#pragma once
#include <string_view>

#include "engine/core/Md5.h"

namespace bundlekit {

using Md5 = engine::Md5;

// True for exactly 32 lower-case hexadecimal digits.
bool IsMd5Hex(std::string_view s);
// True when every character is a lower-case hexadecimal digit.
bool IsLowerHex(std::string_view s);

}  // namespace bundlekit

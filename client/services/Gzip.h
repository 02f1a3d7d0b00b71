// gzip (RFC 1952) in memory, on zlib.
#pragma once
#include <string>
#include <string_view>

namespace Brennic::Services {

// The gzip member of `text` (an empty text gives the gzip encoding of nothing).
std::string GzipCompress(std::string_view text);
// The data of one or more concatenated gzip members; throws std::runtime_error on damaged input or
// when the result would pass `maxBytes`.
std::string GzipDecompress(std::string_view data, std::size_t maxBytes = 64u << 20);

}  // namespace Brennic::Services

/*
 * Compresses a whole text with one deflate call, and inflates chunk by chunk so that the output
 * can be held to a limit.
 */
#include "client/services/Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace Brennic::Services {

std::string GzipCompress(std::string_view text) {
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer instead of zlib's.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: cannot start the compressor");
  std::string out;
  // deflateBound gives the worst-case size for the settings chosen above, so a single Z_FINISH
  // call has room to complete; anything but Z_STREAM_END is treated as failure.
  out.resize(deflateBound(&z, static_cast<uLong>(text.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  std::size_t produced = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: compression did not finish");
  out.resize(produced);
  return out;
}

std::string GzipDecompress(std::string_view data, std::size_t maxBytes) {
  z_stream z{};
  // Adding 32 to the window bits makes zlib detect a gzip or zlib header by itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) throw std::runtime_error("gzip: cannot start the decompressor");
  std::string out;
  char buffer[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    // Truncated or empty input ends here too: with no input left inflate reports Z_BUF_ERROR, and
    // the check after the loop throws.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - z.avail_out);
    // Checked after each chunk, so the output passes the limit by at most one 16384-byte buffer
    // before this throws.
    if (out.size() > maxBytes) {
      inflateEnd(&z);
      throw std::runtime_error("gzip: the data inflates past its bound");
    }
    if (rc == Z_STREAM_END) {
      if (z.avail_in == 0) break;
      // The reset keeps the input position, so members of 10 and 20 bytes yield 30 in a row.
      // Trailing bytes that form no member make the call throw.
      inflateReset(&z);  // a further member follows
    }
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: damaged or truncated data");
  return out;
}

}  // namespace Brennic::Services

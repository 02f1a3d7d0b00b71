// Blocking host-name resolution (numeric addresses resolve to themselves).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::net {

struct IpAddress {
  enum class Family { V4, V6 };
  Family family = Family::V4;
  std::array<std::uint8_t, 16> bytes{};  // V4 uses the first four
  std::string ToString() const;          // the usual text form: "10.0.0.1", "::1"
  // Parses either text form; false for anything else.
  static bool Parse(const std::string& text, IpAddress& out);
};

struct ResolveResult {
  std::vector<IpAddress> addresses;  // in the resolver's order; IPv4 and IPv6 only
  // On failure: a socket error number (11001 host not found, 11002 try again, 11003 no recovery,
  // 11004 no data, 10022 anything else) and the resolver's own message.
  int errorCode = 0;
  std::string errorMessage;
  bool ok() const { return errorCode == 0; }
};

ResolveResult Resolve(const std::string& host);

}  // namespace engine::net

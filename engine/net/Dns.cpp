/*
 * Converts IP addresses between text and bytes, and resolves host names through the system
 * resolver. Resolve blocks its caller and reports failure in the result, with the resolver's code
 * mapped to a socket error number.
 */
#include "engine/net/Dns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace engine::net {

std::string IpAddress::ToString() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(family == Family::V4 ? AF_INET : AF_INET6, bytes.data(), buf, sizeof buf);
  return buf;
}

bool IpAddress::Parse(const std::string& text, IpAddress& out) {
  IpAddress a;
  // Parsed into a local, so out keeps its old value when neither form matches.
  if (inet_pton(AF_INET, text.c_str(), a.bytes.data()) == 1) {
    a.family = Family::V4;
  } else if (inet_pton(AF_INET6, text.c_str(), a.bytes.data()) == 1) {
    a.family = Family::V6;
  } else {
    return false;
  }
  out = a;
  return true;
}

namespace {
int SocketErrorOf(int gai) {
  switch (gai) {
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 11004;
#endif
    default: return 10022;
  }
}
}  // namespace

ResolveResult Resolve(const std::string& host) {
  ResolveResult r;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type keeps the resolver from listing each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // Names that cannot be valid skip the resolver and count as not found. An embedded zero byte
  // would otherwise cut the name short at c_str, and a different host would be looked up.
  int rc = host.empty() || host.size() > 253 || host.find('\0') != std::string::npos
               ? EAI_NONAME
               : getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0) {
    r.errorCode = SocketErrorOf(rc);
    r.errorMessage = gai_strerror(rc);
    return r;
  }
  for (addrinfo* i = list; i; i = i->ai_next) {
    IpAddress a;
    if (i->ai_family == AF_INET) {
      a.family = IpAddress::Family::V4;
      std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr, 4);
    } else if (i->ai_family == AF_INET6) {
      a.family = IpAddress::Family::V6;
      std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in6*>(i->ai_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    r.addresses.push_back(a);
  }
  // The list belongs to the resolver and is freed once the addresses are copied out; the failure
  // path above has no list to free.
  freeaddrinfo(list);
  return r;
}

}  // namespace engine::net

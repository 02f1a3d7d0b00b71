/*
 * Collects a request's name/value pairs and turns them into text for a URL or body. The numeric
 * overloads convert their value and pass it to the string overload, which is where duplicate names
 * are refused. Constructors that take no protocol or port leave the defaults, http and 80.
 */
#include "client/net/http/KelvoraHttpArgument.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Brennic::Net {

KelvoraHttpArgument::KelvoraHttpArgument(std::string cmdId, std::string host, std::string api)
    : m_iCmdId(std::move(cmdId)), Host(std::move(host)), API(std::move(api)) {}

KelvoraHttpArgument::KelvoraHttpArgument(std::string cmdId, std::string host, int port, std::string api)
    : m_iCmdId(std::move(cmdId)), Host(std::move(host)), Port(port), API(std::move(api)) {}

KelvoraHttpArgument::KelvoraHttpArgument(std::string cmdid, std::string protocol, std::string host, int port,
                                         std::string api)
    : m_iCmdId(std::move(cmdid)), Protocol(std::move(protocol)), Host(std::move(host)), Port(port), API(std::move(api)) {}

// A linear search keeps the pairs in a plain vector, and so in insertion order. The throw comes
// before the append, so a refused name leaves the list as it was.
void KelvoraHttpArgument::addArgument(const std::string& key, const std::string& value) {
  for (auto& [name, v] : m_pArgs)
    if (name == key) throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  m_pArgs.emplace_back(key, value);
}

void KelvoraHttpArgument::addArgument(const std::string& key, int value) { addArgument(key, std::to_string(value)); }

void KelvoraHttpArgument::addArgument(const std::string& key, float value) { addArgument(key, FloatText(value)); }

std::string KelvoraHttpArgument::FloatText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  // General format with precision 7 drops trailing zeros and ignores the locale: 0.1f gives "0.1",
  // and 12345678 gives "1.234568e+07", whose 'e' is then raised. The result has no terminator, so
  // the string ends at res.ptr.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  std::string s(buf, res.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string KelvoraHttpArgument::BaseURL() const {
  return Protocol + "://" + Host + ":" + std::to_string(Port) + "/" + API;
}

std::string KelvoraHttpArgument::JoinedArgs() const {
  std::string out;
  // The separator goes before each pair but the first: a=1 and b=2 give "a=1&b=2", and no pairs
  // give an empty string.
  for (std::size_t i = 0; i < m_pArgs.size(); ++i) {
    if (i) out += '&';
    out += m_pArgs[i].first + "=" + m_pArgs[i].second;
  }
  return out;
}

}  // namespace Brennic::Net

// The arguments of one scripted HTTP request: its id, the name/value pairs in the order they
// were added, and the parts of its base URL (Protocol://Host:Port/API).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Brennic::Net {

class KelvoraHttpArgument {
 public:
  using ArgList = std::vector<std::pair<std::string, std::string>>;

  KelvoraHttpArgument(std::string cmdId, std::string host, std::string api);
  KelvoraHttpArgument(std::string cmdId, std::string host, int port, std::string api);
  KelvoraHttpArgument(std::string cmdid, std::string protocol, std::string host, int port, std::string api);

  const std::string& CommandID() const { return m_iCmdId; }
  const ArgList& Args() const { return m_pArgs; }

  // Adds a pair unchanged (callers escape). A name added twice throws std::invalid_argument.
  void addArgument(const std::string& key, const std::string& value);
  void addArgument(const std::string& key, const char* value) { addArgument(key, std::string(value)); }
  void addArgument(const std::string& key, int value);
  // The classic float text: up to 7 significant digits, exponent form below 1E-05 and from
  // 1E+07 ("1.5", "0.1", "1E+07", "NaN", "Infinity").
  void addArgument(const std::string& key, float value);

  // Protocol + "://" + Host + ":" + Port + "/" + API
  std::string BaseURL() const;
  // name=value pairs in insertion order joined by "&"
  std::string JoinedArgs() const;

  static std::string FloatText(float value);

 private:
  std::string m_iCmdId;
  ArgList m_pArgs;

 public:
  std::string Protocol = "http";
  std::string Host;
  int Port = 80;
  std::string API;
};

}  // namespace Brennic::Net

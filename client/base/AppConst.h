// Framework constants and slots offered to the scripts, and the local hot-fix development switch.
#pragma once
#include <string>

namespace Orrinet {

class AppConst {
 public:
  static inline bool DebugMode = false;
  static inline const std::string AppName = "Orrinet";
  static inline const std::string LuaTempDir = "Lua/";
  static inline const std::string AppPrefix = "Orrinet_";
  static inline const std::string ExtName = ".zip";  // our bundles are zip files
  static inline std::string WebUrl = "http://127.0.0.1:8080/";
  static inline std::string UserId;
  static inline int SocketPort = 0;
  static inline std::string SocketAddress;
  static std::string FrameworkRoot();  // the app's content folder + "/Orrinet"
};

}  // namespace Orrinet

// The URL parts carry no separators of their own, since the two builders insert "://" and "/"; a
// trailing slash in HotUpdateURLPath would come out doubled.
class LocalHotfix {
 public:
  static inline bool isLocalHotfix = false;
  static inline std::string HotUpdateURLProtocol = "http";
  // Holds host and port together, because the builders add no port.
  static inline std::string HotUpdateURLHost = "127.0.0.1:8080";
  static inline std::string HotUpdateURLPath = "hotupdate";
  static inline std::string CDNHotUpdateURL;
  static inline std::string ProjectName = "PokerClient";
  // Separate from Orrinet::AppConst::AppName; it starts empty and forms the last folder of
  // HotUpdateUrl().
  static inline std::string AppName;
  static std::string HotUpdateInfoUrl();  // "{0}://{1}/{2}/{3}"
  static std::string HotUpdateUrl();      // "{0}://{1}/{2}/{3}/Bundles/{4}/"
};

class KelvoraAppUtil {
 public:
  static inline const std::string iosDis = "ios";
  static inline const std::string androidDis = "android";
  static inline const std::string windonsDis = "win";
  // Copied from androidDis at start-up, so androidDis must stay declared above it: these statics
  // initialise in declaration order.
  static inline std::string osDir = androidDis;
};

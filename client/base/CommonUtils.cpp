/*
 * Keeps small key/value stores as JSON files under the data folder and adds helpers for key codes,
 * speed texts, versions, escaping and MD5. The file helpers share one path: PathOf checks the
 * name, ReadObject loads the whole document, the caller changes or looks up a member, and
 * WriteObject saves the whole document again. No document is cached between calls, so each call
 * sees what is on disk at that moment. Bad names, files that are not JSON objects and failed
 * writes are reported as exceptions.
 */
#include "client/base/CommonUtils.h"

#include <openssl/evp.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "client/base/Util.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/services/Services.h"
#include "engine/core/Md5.h"

namespace fs = std::filesystem;

namespace {

// File names from callers stay inside the data folder.
std::string PathOf(const std::string& fileName) {
  // The test works on path components, so "a/../b" is refused while a name such as "a..b" is
  // accepted. The result is joined as plain text, which means the separator must already be at the
  // end of FileRootPath.
  fs::path rel(fileName);
  if (fileName.empty() || rel.is_absolute()) throw std::invalid_argument("bad file name: " + fileName);
  for (auto& part : rel)
    if (part == "..") throw std::invalid_argument("bad file name: " + fileName);
  return CommonUtils::FileRootPath() + fileName;
}

nlohmann::json ReadObject(const std::string& fileName) {
  std::string text = CommonUtils::GetFileContent(fileName);
  // A blank file counts as an empty object. This matters because GetFileContent creates a missing
  // file with no content, and the first save to a new file has to get through here.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json::object();
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error(fileName + " is not a JSON object");
  return doc;
}

void WriteObject(const std::string& fileName, const nlohmann::json& doc) {
  CommonUtils::SaveFileContent(fileName, doc.dump());
}

// Writes the high half of each byte first, so the byte 0x3F becomes "3F", or "3f" when upper is
// false.
std::string Hex(const unsigned char* d, unsigned n, bool upper) {
  static const char* lo = "0123456789abcdef";
  static const char* up = "0123456789ABCDEF";
  const char* digits = upper ? up : lo;
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out += digits[d[i] >> 4];
    out += digits[d[i] & 15];
  }
  return out;
}

}  // namespace

std::string CommonUtils::FileRootPath() { return Orrinet::Util::DataPath(); }

// Reading has a side effect: a missing file is created empty, along with its parent folders, and
// "" is returned. An empty result therefore does not tell a new file from an existing empty one.
std::string CommonUtils::GetFileContent(const std::string& fileName) {
  std::string path = PathOf(fileName);
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (!fs::exists(path, ec)) {
    std::ofstream(path, std::ios::binary);
    return "";
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

void CommonUtils::SaveFileContent(const std::string& fileName, const std::string& content) {
  std::string path = PathOf(fileName);
  std::string error;
  if (!engine::WriteFileAtomic(path, content, &error)) throw std::runtime_error("cannot write " + fileName + ": " + error);
}

// Rewrites the whole document with one member changed, so the other keys survive. If the existing
// content is not a JSON object, ReadObject throws before anything is written.
void CommonUtils::SaveToFile(const std::string& fileName, const std::string& key, const std::string& val) {
  auto doc = ReadObject(fileName);
  doc[key] = val;
  WriteObject(fileName, doc);
}

// Unlike SaveToFile, this does not read the old content: the file afterwards holds this single
// pair and any other keys are gone.
void CommonUtils::SaveKeyFile(const std::string& fileName, const std::string& key, const std::string& val) {
  WriteObject(fileName, nlohmann::json{{key, val}});
}

// delVal is returned only when the key is absent; a value that is present but not a string throws,
// so a damaged entry is not mistaken for a missing one.
std::string CommonUtils::GetByFile(const std::string& fileName, const std::string& key, const std::string& delVal) {
  auto doc = ReadObject(fileName);
  auto it = doc.find(key);
  if (it == doc.end()) return delVal;
  if (!it->is_string()) throw std::runtime_error(fileName + ": value of " + key + " is not a string");
  return it->get<std::string>();
}

// Erasing an absent key does nothing, but the file is still written again.
void CommonUtils::DelByFile(const std::string& fileName, const std::string& key) {
  auto doc = ReadObject(fileName);
  doc.erase(key);
  WriteObject(fileName, doc);
}

std::string CommonUtils::GetPlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                                       const std::string& delVal) {
  auto doc = ReadObject(fileName);
  auto inner = doc.find(id);
  if (inner == doc.end()) return delVal;
  if (!inner->is_object()) throw std::runtime_error(fileName + ": entry " + id + " is not an object");
  auto it = inner->find(key);
  if (it == inner->end()) return delVal;
  if (!it->is_string()) throw std::runtime_error(fileName + ": value of " + id + "." + key + " is not a string");
  return it->get<std::string>();
}

void CommonUtils::SavePlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                                 const std::string& value) {
  auto doc = ReadObject(fileName);
  // An entry that is missing or not an object is replaced by an empty one, so saving succeeds
  // where GetPlayerInfo would throw for the same entry.
  if (!doc.contains(id) || !doc[id].is_object()) doc[id] = nlohmann::json::object();
  doc[id][key] = value;
  WriteObject(fileName, doc);
}

int CommonUtils::GetKeyCodeNum(const std::string& key) {
  // Printable keys use their ASCII code (letters in lower case); the rest follow after 255.
  static const std::map<std::string, int> named = {
      {"None", 0},       {"Backspace", 8},   {"Tab", 9},          {"Clear", 12},      {"Return", 13},
      {"Pause", 19},     {"Escape", 27},     {"Space", 32},       {"Delete", 127},    {"UpArrow", 273},
      {"DownArrow", 274}, {"RightArrow", 275}, {"LeftArrow", 276}, {"Insert", 277},    {"Home", 278},
      {"End", 279},      {"PageUp", 280},    {"PageDown", 281},   {"F1", 282},        {"F2", 283},
      {"F3", 284},       {"F4", 285},        {"F5", 286},         {"F6", 287},        {"F7", 288},
      {"F8", 289},       {"F9", 290},        {"F10", 291},        {"F11", 292},       {"F12", 293},
      {"RightShift", 303}, {"LeftShift", 304}, {"RightControl", 305}, {"LeftControl", 306},
      {"RightAlt", 307}, {"LeftAlt", 308},   {"Menu", 319},       {"Mouse0", 323},    {"Mouse1", 324},
      {"Mouse2", 325}};
  if (auto it = named.find(key); it != named.end()) return it->second;
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return key[0] - 'A' + 'a';
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return key[0];
  // Digit keys give the character's code, so "Alpha7" is 55, while the keypad digits below count
  // up from 256, so "Keypad3" is 259.
  if (key.size() == 6 && key.rfind("Alpha", 0) == 0 && key[5] >= '0' && key[5] <= '9') return key[5];
  if (key.size() == 7 && key.rfind("Keypad", 0) == 0 && key[6] >= '0' && key[6] <= '9') return 256 + (key[6] - '0');
  return -1;
}

// The distance is in MB, and each smaller unit multiplies by 1024. With a time of 1, a distance of
// 2.5 gives "2.5MB/s", 0.5 gives "512KB/s" and 0.0005 gives "524B/s"; exactly 1 is still shown as
// "1024KB/s". A time of zero counts as no speed and gives "0B/s". The small 1e-9 keeps a product
// that lands just under a whole number from losing a unit when it is truncated.
std::string CommonUtils::TransformNetSpeedStr(double distance, double time) {
  double s = time != 0 ? distance / time : 0;
  char buf[64];
  if (s > 1) {
    double t = std::trunc(s * 10 + 1e-9) / 10;  // truncated to one decimal
    // The end of the buffer is held back for the unit, and the copy of five bytes includes the
    // terminating zero, which to_chars does not write.
    auto r = std::to_chars(buf, buf + sizeof buf - 8, t);
    std::memcpy(r.ptr, "MB/s", 5);
  } else if (s > 0.001) {
    std::snprintf(buf, sizeof buf, "%lldKB/s", static_cast<long long>(s * 1024 + 1e-9));
  } else {
    std::snprintf(buf, sizeof buf, "%lldB/s", static_cast<long long>(s * 1024 * 1024 + 1e-9));
  }
  return buf;
}

// Compares part by part as numbers, so "1.10" is newer than "1.9", and a missing part counts as 0,
// so "1.2" equals "1.2.0". Parts are converted as they are reached; those after the first
// difference are not looked at.
int CommonUtils::CompareVersion(const std::string& versionA, const std::string& versionB) {
  auto split = [](const std::string& v) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : v) {
      if (c == '.') {
        parts.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    parts.push_back(cur);
    return parts;
  };
  auto number = [](const std::string& s, const std::string& whole) {
    // stoll alone would accept "12a", " 3" or "-3", so only pure digits are let through. An empty
    // part, as in "1..2" or an empty version, is refused too.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
      throw std::invalid_argument("not a version number: " + whole);
    return std::stoll(s);
  };
  auto a = split(versionA), b = split(versionB);
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    long long x = i < a.size() ? number(a[i], versionA) : 0;
    long long y = i < b.size() ? number(b[i], versionB) : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

std::string CommonUtils::EscapeURL(const std::string& url) {
  // Form-value escaping: letters, digits and "-_." stay; a space becomes "+"; the rest is %XX.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 0x7F positive, so the shift below gives a digit index from
  // 0 to 15. Separators are escaped as well: "a/b c" becomes "a%2Fb+c", so pass a single value and
  // not a whole address.
  for (unsigned char c : url) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Gives upper-case digits. For text beyond ASCII the result differs from Util::md5, which hashes
// the bytes unchanged.
std::string CommonUtils::CreateMD5Hash(const std::string& input) {
  // Bytes above 0x7F are not ASCII: they hash as '?', as an ASCII encoder turns them.
  std::string ascii = input;
  for (char& c : ascii)
    if (static_cast<unsigned char>(c) > 0x7F) c = '?';
  engine::Md5::Digest d = engine::Md5::DigestOf(ascii);
  return Hex(d.data(), static_cast<unsigned>(d.size()), true);
}

bool CommonUtils::IsWifiConnect() {
  return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

void CommonUtils::ReportException(const std::string& name, const std::string& message, const std::string& stackTrace) {
  engine::services::CrashReports::ReportException(name, message, stackTrace);
}

namespace Orrinet {

std::string Util::md5(const std::string& source) { return engine::Md5::Of(source); }

std::string Util::md5file(const std::string& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) throw std::runtime_error("md5file() fail, error:cannot open " + file);
  std::optional<std::string> hex;
  // The file is closed on both the throwing and the normal path before an error leaves this
  // method. An empty optional is reported as a read error, separately from a digest that could not
  // be made.
  try {
    hex = engine::Md5::OfStream(in);
  } catch (const std::exception&) {
    std::fclose(in);
    throw std::runtime_error("md5file() fail, error:digest unavailable");
  }
  std::fclose(in);
  if (!hex) throw std::runtime_error("md5file() fail, error:read error on " + file);
  return *hex;
}

}  // namespace Orrinet

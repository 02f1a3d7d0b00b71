/*
 * Buffers log lines in memory, appends them in timed blocks to one file per local day, and uploads
 * the part of a day file near a given moment. AddLog fills a static cache that Update empties
 * through WriteCaches, which notes where an hour begins before writing its first block. That hour
 * index is saved by WriteIndex and loaded again by ReadIndex. SendSegmentLogFile turns a timestamp
 * into a byte range with GetTimeInterval and leaves reading and posting to GameLogUtil. Awake has
 * to run first, since it sets the paths and Instance and decides whether logging is on.
 */
#include "client/services/ADLocalLog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "client/base/Logger.h"
#include "client/base/Util.h"
#include "client/services/GameLogUtil.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Time.h"

namespace fs = std::filesystem;

ADLocalLog* ADLocalLog::Instance = nullptr;

namespace {

std::string Format(const std::tm& t, const char* pattern) {
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, pattern, &t);
  return std::string(text, n);
}

std::tm ToLocal(std::time_t t) {
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so a replacement containing the searched text is
  // not replaced again. An empty search text would match everywhere and keep the loop from ending.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

std::tm ADLocalLog::LocalNow() { return ToLocal(clock ? clock() : std::time(nullptr)); }

void ADLocalLog::Awake() {
  Instance = this;
  basePath = Orrinet::Util::TempCachePath() + "LogicLog/";
  recordFilePath = basePath + kIndexName;
  std::error_code ec;
  fs::create_directories(basePath, ec);
  try {
    // Creating and deleting a probe tests real write access, so a failed create_directories shows
    // up here too. The inner block closes the stream before the file is removed.
    const std::string probe = recordFilePath + "_t";
    {
      std::ofstream out(probe, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot create " + probe);
    }
    if (!fs::remove(probe, ec) || ec) throw std::runtime_error("cannot delete " + probe);
    isEnable = true;
  } catch (const std::exception& e) {
    Logger::Error(std::string("ADLocalLog: the log folder is not writable: ") + e.what());
    isEnable = false;
  }
  if (isEnable) fileRecords = ReadIndex(recordFilePath);
}

void ADLocalLog::Update() {
  passtime += engine::Time::unscaledDeltaTime();
  if (passtime > kWriteInterval) {
    WriteCaches();
    passtime = 0;
  }
}

void ADLocalLog::OnDestroy() {
  WriteCaches();
  // A newer instance may have registered itself in Awake, and its registration must stay.
  if (Instance == this) Instance = nullptr;
}

void ADLocalLog::AddLog(const std::string& content) {
  // Lines are dropped until Awake has enabled logging. The cache has no lock, so callers must
  // share the thread that runs Update.
  if (isEnable) caches.push_back(content);
}

void ADLocalLog::WriteCaches() {
  if (caches.empty() || !isEnable) return;
  std::tm now = LocalNow();
  std::string day = Format(now, "%Y%m%d");
  std::string path = basePath + day;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) {
    Logger::Error("ADLocalLog: cannot open " + path);
    // Returning here leaves the cache filled, so the same lines are tried again at the next
    // interval.
    return;
  }
  if (day != lastDay) {
    lastDay = day;
    if (!fileRecords.count(day)) {
      fileRecords[day];
      WriteIndex(recordFilePath, fileRecords);
    }
  }
  if (now.tm_hour != lastHour) {
    lastHour = now.tm_hour;
    auto& hours = fileRecords[day];
    // The size is taken before this block is written, so it is the offset where the hour begins:
    // with 5120 bytes already in the file, the new hour gets 5120. An hour loaded from an earlier
    // run keeps its offset, because its first block is what counts.
    if (!hours.count(now.tm_hour)) {
      std::error_code ec;
      auto size = fs::file_size(path, ec);
      hours[now.tm_hour] = ec ? 0 : static_cast<std::int64_t>(size);
    }
    WriteIndex(recordFilePath, fileRecords);
  }
  out << Format(now, "%H:%M:%S") << '\n';
  for (const auto& line : caches) out << line << '\n';
  caches.clear();
  out.flush();
  if (!out) Logger::Error("ADLocalLog: cannot write " + path);
}

bool ADLocalLog::WriteIndex(const std::string& path, const std::map<std::string, std::map<int, std::int64_t>>& records) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  for (const auto& [day, hours] : records) {
    nlohmann::ordered_json h = nlohmann::ordered_json::object();
    for (const auto& [hour, offset] : hours) h[std::to_string(hour)] = offset;
    root[day] = std::move(h);
  }
  // The stream below lives in its own block so that it is closed before the rename puts the file
  // in place.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << root.dump();
    out.flush();
    if (!out) {
      Logger::Error("ADLocalLog: cannot write the hour index " + tmp);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    Logger::Error("ADLocalLog: cannot replace the hour index " + path + ": " + ec.message());
    return false;
  }
  return true;
}

std::map<std::string, std::map<int, std::int64_t>> ADLocalLog::ReadIndex(const std::string& path) {
  std::map<std::string, std::map<int, std::int64_t>> out;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return out;
  constexpr std::uintmax_t kMaxIndexBytes = 4u << 20;  // years of days of 24 hours
  // On an error file_size returns the largest value of its type, so an unreadable size takes this
  // branch as well.
  if (fs::file_size(path, ec) > kMaxIndexBytes) {
    Logger::Error("ADLocalLog: the hour index " + path + " is too large; starting a new one");
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto json = engine::json::ParseBounded(text.str(), 4);
  if (!json.is_object()) {
    Logger::Error("ADLocalLog: the hour index " + path + " is damaged; starting a new one");
    return out;
  }
  for (auto& [day, hours] : json.items()) {
    if (!hours.is_object()) continue;
    auto& dst = out[day];
    for (auto& [hour, offset] : hours.items()) {
      if (!offset.is_number_integer()) continue;
      try {
        // stoi throws on a key that is no number or does not fit an int; the catch skips that
        // entry and keeps the others.
        int h = std::stoi(hour);
        if (h >= 0 && h <= 23) dst[h] = offset.get<std::int64_t>();
      } catch (const std::exception&) {
      }
    }
  }
  return out;
}

// Widens the range by a neighbouring hour when the moment is close to an hour's edge. With offsets
// 13:500, 14:1000, 15:2000 and 16:3000, the time 14:05 gives 500 to 2000, 14:30 gives 1000 to
// 2000, and 14:55 gives 1000 to 3000. Without a later recorded hour the range runs to the end of
// the file.
bool ADLocalLog::GetTimeInterval(const std::string& filename, const std::tm& dt, std::int64_t& startPos,
                                 std::int64_t& endPos) const {
  static const std::map<int, std::int64_t> kNone;
  auto day = fileRecords.find(filename);
  const auto& hours = day == fileRecords.end() ? kNone : day->second;
  int hour = dt.tm_hour;
  // At hour 0 this looks for -1, which the index does not hold, so the range stays within the
  // day's own file.
  if (dt.tm_min <= 10 && hours.count(hour - 1)) hour -= 1;
  auto start = hours.find(hour);
  if (start == hours.end()) {
    Logger::Warning("GetTimeInterval error. not found hour=" + std::to_string(hour));
    return false;
  }
  startPos = start->second;
  int endHour = dt.tm_hour + (dt.tm_min >= 50 ? 1 : 0);
  auto next = hours.upper_bound(endHour);
  if (next != hours.end()) {
    endPos = next->second;
  } else {
    std::error_code ec;
    auto size = fs::file_size(basePath + filename, ec);
    // An unreadable size gives 0, and ReadRange then refuses the range because start is not below
    // end.
    endPos = ec ? 0 : static_cast<std::int64_t>(size);
  }
  return true;
}

std::int64_t ADLocalLog::GetFileLength(const std::string& file) {
  std::error_code ec;
  auto size = fs::file_size(basePath + file, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

bool ADLocalLog::SendFileToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                  const std::string& fieldname) {
  std::error_code ec;
  if (!fs::is_regular_file(filepath, ec)) return false;
  std::ifstream in(filepath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    Logger::Error("ADLocalLog.SendFileToServer: reading " + filepath + " failed; nothing sent.");
    return false;
  }
  GameLogUtil::PostSegment(id, url, filepath, bytes.str(), fieldname);
  return true;
}

bool ADLocalLog::SendFileSegmentToServer(const std::string& id, const std::string& url, const std::string& filepath,
                                         std::int64_t start, std::int64_t end, const std::string& fieldname) {
  auto bytes = GameLogUtil::ReadRange(filepath, start, end, true);
  if (!bytes) return false;
  GameLogUtil::PostSegment(id, url, filepath, std::move(*bytes), fieldname);
  return true;
}

std::string ADLocalLog::EscapeUrlPart(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up valid as table indexes. A slash, 0x2F, becomes %2F
  // from its halves 2 and 15.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void ADLocalLog::SendSegmentLogFile(const std::string& uid, std::int64_t timestamp) {
  std::tm local = ToLocal(static_cast<std::time_t>(timestamp));
  std::string day = Format(local, "%Y%m%d");
  std::int64_t start = 0, end = 0;
  if (!Instance || !Instance->GetTimeInterval(day, local, start, end)) {
    Logger::Error("SendSegmentLog Error, not found time=" + Format(local, "%m/%d/%Y %H:%M:%S"));
    return;
  }
  // Escaping turns braces into %7B and %7D, so a user id containing {1} is not mistaken for the
  // day's placeholder by the outer Replace.
  std::string url = Replace(Replace(logUrl, "{0}", EscapeUrlPart(uid)), "{1}", EscapeUrlPart(day));
  if (!SendFileSegmentToServer("SendLog", url, basePath + day, start, end, "txt"))
    Logger::Error("send log error. local error.");
}

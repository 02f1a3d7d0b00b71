/*
 * Turns each event into one line of text and gets it to the collector by HTTP post. SendData
 * builds the record, then caches it, posts it alone, or caches it and lets BatchSend decide
 * whether the batch is full. Post hands the records to a coroutine on the task runner, which puts
 * them back into the cache if delivery fails. SendData posts nothing until both the address and
 * the player have been set. The cache, address and batch size are static, so they are shared
 * beyond the instance.
 */
#include "client/services/SolwenDataTool.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "client/base/AppData.h"
#include "client/base/Logger.h"
#include "client/base/TaskRunner.h"
#include "client/services/Gzip.h"
#include "engine/core/JsonDepth.h"
#include "engine/net/WebRequest.h"

namespace {

// Replaces one character by one, so lengths do not change. "=" may stay in a value because a
// reader can split at the first one: key "k=1" with value "a=b" becomes "k_1=a=b".
std::string CleanText(std::string text, bool isKey) {
  for (char& c : text) {
    if (c == SolwenDataTool::divider || c == '\r' || c == '\n') c = ' ';
    if (isKey && c == '=') c = '_';
  }
  return text;
}

// The exception for a nested object or array is caught in SendData, which then drops the whole
// event.
std::string MemberText(const nlohmann::ordered_json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  if (v.is_number() || v.is_boolean()) return v.dump();
  throw std::runtime_error("a parameter value is neither text nor a number");
}

}  // namespace

SolwenDataTool* SolwenDataTool::GetInstance() {
  if (!instance_) instance_ = std::make_unique<SolwenDataTool>();
  return instance_.get();
}

// The instance takes its two "set" flags with it, so the cleared address and isUrlSet stay in
// step. inFlight_ is left alone, since posts under way still count it down.
void SolwenDataTool::Release() {
  instance_.reset();
  dataCache.clear();
  postUrlSuffix.clear();
  batchCount = 5;
}

void SolwenDataTool::SetPostUrlSuffix(const std::string& suffix) {
  postUrlSuffix = suffix + "/glean?";
  isUrlSet = true;
}

void SolwenDataTool::InitializePlayerInfo(const std::string& playerID, const std::string& playerName) {
  playerUID = playerID;
  playerNickName = playerName;
  isPlayerInfoSet = true;
}

std::string SolwenDataTool::BuildRecord(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) record += divider;
    record += CleanText(fields[i].first, true);
    record += '=';
    record += CleanText(fields[i].second, false);
  }
  return record;
}

// Time, player and channel are read at the call, so a record that waits in the cache keeps the
// values of its own moment.
void SolwenDataTool::SendData(const std::string& eventName, const std::string& encodeJson,
                              const std::string& valToSum, bool sendNow) {
  std::int64_t now = clock ? clock()
                           : std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  auto* channel = AppData::ChannelData();
  std::vector<std::pair<std::string, std::string>> fields{
      {"lt", eventName}, {"dt", std::to_string(now)}, {"uid", playerUID}, {"name", playerNickName},
      {"channel", channel ? channel->ChannelID : ""}};
  auto has = [&fields](const std::string& key) {
    for (auto& f : fields)
      if (f.first == key) return true;
    return false;
  };
  try {
    if (!encodeJson.empty()) {
      // Nesting is checked before parsing, so text that is too deep is dropped without being
      // parsed.
      if (!engine::json::DepthWithin(encodeJson)) return;
      auto params = nlohmann::ordered_json::parse(encodeJson);
      if (!params.is_object()) return;
      for (auto& [key, value] : params.items()) {
        // "val" is tested separately because it joins the list only after the parameters. A clash
        // with a built-in field drops the event, so no record carries the same built-in key twice.
        if (has(key) || key == "val") {
          Logger::Error("埋点: " + eventName + " 使用了埋点占位符作为Key！当前的数据Key: " + key + " 不可使用，请更换一个。");
          return;
        }
        fields.emplace_back(key, MemberText(value));
      }
    }
  } catch (const std::exception&) {
    return;  // not a JSON object of plain values: the event is dropped
  }
  fields.emplace_back("val", valToSum);
  std::string record = BuildRecord(fields);
  // Comes before the sendNow test, so even an urgent event waits here. Records cached this way
  // leave with a later batch: with 7 waiting and a batch size of 5, the next ordinary event makes
  // 8 and all 8 go in one post.
  if (!IsInitialized()) {
    Logger::Log("Not initialized yet, data cached. 数据埋点系统还没有初始化完成，此条数据被暂存。");
    Cache(std::move(record));
    return;
  }
  if (sendNow) {
    Post({std::move(record)});
    return;
  }
  Cache(std::move(record));
  BatchSend(false);
}

void SolwenDataTool::Cache(std::string record) {
  dataCache.push_back(std::move(record));
  TrimCache();
}

// Drops from the front, where the oldest records are: at 5003 records the first 3 go.
void SolwenDataTool::TrimCache() {
  if (dataCache.size() <= kMaxCachedRecords) return;
  std::size_t drop = dataCache.size() - kMaxCachedRecords;
  dataCache.erase(dataCache.begin(), dataCache.begin() + static_cast<std::ptrdiff_t>(drop));
  Logger::Warning("SolwenDataTool: the event cache is full; dropped the " + std::to_string(drop) +
                  " oldest record(s)");
}

void SolwenDataTool::BatchSend(bool forceSend) {
  // Compared as signed numbers, so a batch size of 0 or below sends on every event; an unsigned
  // comparison would turn -1 into a huge limit.
  if (static_cast<long long>(dataCache.size()) < batchCount && !forceSend) return;
  std::vector<std::string> records(dataCache.begin(), dataCache.end());
  // Emptied before posting, so the batch belongs to the task alone and events cached meanwhile
  // form the next one.
  dataCache.clear();
  Post(std::move(records));
}

void SolwenDataTool::Post(std::vector<std::string> records) {
  // Counted before the task is handed over, so the count is already up if the task runs at once.
  ++inFlight_;
  Brennic::TaskRunner::AddTask(PostTask(std::move(records)));
}

// The records are taken by value because they must outlive the wait for the answer, after which a
// failed batch is put back.
engine::Task SolwenDataTool::PostTask(std::vector<std::string> records) {
  std::string body;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i) body += '\n';
    body += records[i];
  }
  // Read once, so that the body and its Content-Encoding header always agree.
  const bool gzip = enableGzip;
  if (gzip) body = Brennic::Services::GzipCompress(body);
  auto www = engine::net::WebRequest::Post(postUrlSuffix, engine::net::Bytes(body.begin(), body.end()), "text/plain");
  if (gzip) www->SetRequestHeader("Content-Encoding", "gzip");
  www->set_timeout(postTimeout);
  // From here on only locals and static members are used, so the rest does not need the instance,
  // which Release may have destroyed during the wait.
  co_await www->Send();
  --inFlight_;
  bool delivered = false;
  if (www->isNetworkError()) {
    Logger::Error("[ERROR] error with " + www->error());
  } else if (www->responseCode() < 200 || www->responseCode() > 299) {
    Logger::Error("[ERROR] error, server returns " + std::to_string(www->responseCode()) + " " + www->text());
  } else {
    delivered = true;
  }
  if (!delivered && !records.empty()) {
    // Back to the front, in their order, ahead of what was cached meanwhile.
    dataCache.insert(dataCache.begin(), records.begin(), records.end());
    // The returned records are now the oldest, so they are the first to go: 5 put back ahead of
    // 5000 newer ones are all dropped again.
    TrimCache();
  }
}

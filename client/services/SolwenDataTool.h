// The operator's own event collector: one text record per event, cached, and posted in batches
// (gzip-compressed by default) to the collection server the scripts name.
//
// Record: fields `key=value` joined by a grave accent, in the order lt, dt, uid, name, channel,
// the event's parameters in their JSON order, val. A grave accent, CR or LF inside a key or a
// value would add fields or records, so each is replaced by a space (and "=" in a key by "_"):
// every record splits back into exactly the fields it was made of.
//
// Delivery: a batch counts as delivered only on an HTTP status from 200 to 299. A batch that
// fails (no connection, time-out, any other status) goes back to the front of the cache and leaves
// with the next post, so each record reaches the collector once it answers. The cache is bounded
// (kMaxCachedRecords): past the bound the oldest records are dropped with a warning, before and
// after initialisation alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"

class SolwenDataTool {
 public:
  static constexpr char divider = '`';
  static constexpr std::size_t kMaxCachedRecords = 5000;
  static inline double postTimeout = 30;  // seconds

  static SolwenDataTool* GetInstance();
  // Forgets the instance and the class-wide state (the cache, the address, the batch size).
  static void Release();

  void SetPostUrlSuffix(const std::string& postUrlSuffix);
  static void SetBatchCount(int count) { batchCount = count; }
  void SetGzipEnabled(bool gzipEnabled) { enableGzip = gzipEnabled; }
  void InitializePlayerInfo(const std::string& playerID, const std::string& playerName);
  void SendData(const std::string& eventName, const std::string& encodeJson, const std::string& valToSum,
                bool sendNow);
  void SendNow() { BatchSend(true); }
  bool IsInitialized() const { return isPlayerInfoSet && isUrlSet; }

  // The record text of these fields, cleaned as described above.
  static std::string BuildRecord(const std::vector<std::pair<std::string, std::string>>& fields);

  bool enableGzip = true;
  std::string playerUID;
  std::string playerNickName;
  bool isUrlSet = false;
  bool isPlayerInfoSet = false;

  static inline std::deque<std::string> dataCache;
  static inline std::string postUrlSuffix;
  static inline int batchCount = 5;
  // Seconds since 1970-01-01 00:00 UTC for the "dt" field (the system clock unless replaced).
  static inline std::function<std::int64_t()> clock;
  // Posts started and not yet answered.
  static int postsInFlight() { return inFlight_; }

 private:
  void BatchSend(bool forceSend);
  void Post(std::vector<std::string> records);
  engine::Task PostTask(std::vector<std::string> records);
  static void Cache(std::string record);
  static void TrimCache();

  static inline std::unique_ptr<SolwenDataTool> instance_;
  static inline int inFlight_ = 0;
};

// Verified, resumable transfers. A transfer fetches a set of files; several files download at
// once over the web-request I/O thread (Downloader::maxConcurrent, shared by all transfers).
// Each file is written to its partial file, resumed with a Range request when a partial file is
// there, checked (size, then SHA-256 when given and MD5, on the engine's worker pool) and only then renamed
// into place (on the checking thread for a fresh download, see TransferItem::installPath) and
// handed to its install step. A file wanted by two transfers downloads once.
//
// Everything here is read and changed on the main thread; a per-frame step (an engine-wide task
// started with the first transfer) moves the transfers on and raises their updated events.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Task.h"

namespace engine::net {
class WebRequest;
class RequestLane;
}

namespace bundlekit {

enum class TransferStatus { Idle, Processing, Success, Failed };

// One file to fetch.
struct TransferItem {
  std::string key;          // identity: two items with one key are one download
  std::string name;         // shown in error texts
  std::uint64_t size = 0;
  std::string md5;
  std::string sha256;       // also checked when not empty (signed content)
  bool needSha256 = false;  // signed content: a file without a SHA-256 is refused
  std::string url;
  std::string partialPath;  // where the download grows; its length is the resume point
  // Where the verified file goes (its folders made): renamed there on the verification thread
  // the moment its check passes, or by the step; empty: it stays at partialPath.
  std::string installPath;
  // Takes the verified file (main thread; at installPath when one is given); false (error set)
  // fails the file.
  std::function<bool(const std::string& verifiedPath, std::string* error)> install;
};

struct Job;

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  TransferStatus status() const { return status_; }
  bool isDone() const { return status_ == TransferStatus::Success || status_ == TransferStatus::Failed; }
  // 0..1 of the bytes; never goes backwards.
  float progress() const;
  std::uint64_t totalBytes() const { return total_; }
  std::uint64_t receivedBytes() const { return received_; }
  // Why the transfer failed: the first failed file's text ("name: reason"), and how many others.
  const std::string& error() const { return error_; }
  std::size_t fileCount() const { return jobs_.size(); }
  // Names of the files that failed, with their texts.
  std::vector<std::pair<std::string, std::string>> failures() const;

  // Raised on the main thread when progress or status change (at most once a frame, and once at the end).
  engine::Delegate<const Transfer&> updated;

  // Starts again every file that failed.
  void Retry();
  // Stops the running files (their partial files stay for the resume) until Resume.
  void Pause();
  void Resume();
  bool paused() const { return paused_; }

 private:
  friend class Downloader;
  Transfer() = default;
  bool Step();  // true once done

  std::vector<std::shared_ptr<Job>> jobs_;
  std::function<bool(std::string*)> finish_;
  TransferStatus status_ = TransferStatus::Idle;
  std::uint64_t total_ = 0, received_ = 0;
  std::string error_;
  bool paused_ = false;
  bool changed_ = true;
};

class Downloader {
 public:
  static Downloader& Get();

  // Starts a transfer of the items. `finish` runs once every file is in place, before the transfer
  // reports success (a false return fails it with the error set).
  std::shared_ptr<Transfer> Start(std::vector<TransferItem> items, std::function<bool(std::string*)> finish = {});

  void set_maxConcurrent(int n);
  int maxConcurrent() const { return maxConcurrent_; }
  // MD5 verification (the default) or size only.
  void set_verifyByHash(bool on) { verifyByHash_ = on; }
  bool verifyByHash() const { return verifyByHash_; }
  // Offline: every file fails at once with "offline mode".
  void set_offline(bool on) { offline_ = on; }
  bool offline() const { return offline_; }
  // Seconds without a byte after which a running file is given up (0: never); a file that
  // brings fewer than kLowSpeedBytes a second for that long (at least 1 s) fails too.
  void set_stallSeconds(double s) { stallSeconds_ = s; }
  static constexpr std::uint64_t kLowSpeedBytes = 100;

  // Bytes per second of all running downloads over the last second (0 when none runs).
  double Bandwidth() const;
  // Keys of files being downloaded or verified.
  std::set<std::string> BusyKeys() const;
  // Files whose request runs on the I/O thread now.
  int runningCount() const;

  // The per-frame step (also run by the task the first transfer starts).
  void Pump();
  // Aborts every download and forgets every transfer (tests, a wiped data folder).
  void Reset();

 private:
  friend class Transfer;
  Downloader();
  void EnsurePumping();
  void StartJob(const std::shared_ptr<Job>& job, bool arm);
  // Sends waiting files some transfer wants, oldest first, while fewer than the limit and the
  // ones sent ahead are out (`sent` of them now), at most `most` of them.
  // `step`: called by the step (the files may be put in place off the main thread at once).
  void SendWaiting(const std::unordered_set<Job*>& wanted, int sent, int most, bool step);
  void Finished(const std::shared_ptr<Job>& job, const std::unordered_set<Job*>& wanted);
  void Fail(Job& job, std::string why, bool discardPartial);
  void Verify(const std::shared_ptr<Job>& job);
  // A check's result: install the file (`placed`: it is at its install path already), or fail it.
  void Verified(Job& job, const std::string& error, bool placed);
  void Requeue(const std::shared_ptr<Transfer>& t);

  int maxConcurrent_ = 8;
  // The downloads' lane on the I/O thread: at most maxConcurrent_ run, a few more wait there so
  // that one ending starts the next at once.
  std::shared_ptr<engine::net::RequestLane> lane_;
  bool verifyByHash_ = true;
  bool offline_ = false;
  double stallSeconds_ = 30;
  std::vector<std::shared_ptr<Job>> queue_;            // jobs not yet ended, in start order
  std::unordered_map<std::string, std::weak_ptr<Job>> byKey_;
  std::vector<std::shared_ptr<Transfer>> active_;
  engine::TaskHandle pump_;
  int pumpFrame_ = -1;
  // Bandwidth samples: (time, bytes received so far by all downloads).
  std::deque<std::pair<double, std::uint64_t>> samples_;
  std::uint64_t receivedTotal_ = 0;
  std::uint64_t generation_ = 0;  // bumped by Reset, so late verification results are dropped
};

}  // namespace bundlekit

#include "bundlekit/Transfer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"
#include "bundlekit/Store.h"
#include "bundlekit/Logging.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/WorkerPool.h"
#include "engine/net/WebRequest.h"

namespace fs = std::filesystem;

namespace bundlekit {

// The MD5 of a download's first `done` bytes, advanced by the verification threads while the
// file is still growing, so a large file needs only its tail hashed once it is complete.
struct HashState {
  std::mutex m;
  Md5 md5;
  std::atomic<std::uint64_t> done{0};  // read without the lock by the per-frame step
  std::atomic<bool> queued{false};  // an advance is waiting or running (set without the lock)
  bool failed = false;  // the file could not be read: hash it whole at the end
};

// A request's end shared with the verification threads: the end hook starts the file's check,
// and once the step has seen the file wanted by a running transfer (armed), the check's thread
// renames the good file into place too. A pause disarms it under the lock, so after Pause a file
// is either in place already or stays in its partial file.
struct Landing {
  std::atomic<bool> started{false};  // the end started the check
  std::mutex m;
  bool armed = false;   // may be put in place off the main thread
  bool placed = false;  // renamed to its install path (its check passed)
};

struct Job {
  enum class State { Waiting, Running, Verifying, Done, Failed };
  TransferItem item;
  State state = State::Waiting;
  std::shared_ptr<engine::net::WebRequest> req;
  std::uint64_t offset = 0;   // partial bytes when the request started
  std::uint64_t kept = 0;     // partial bytes while no request runs
  std::uint64_t counted = 0;  // bytes of the running request already counted for the bandwidth
  std::string error;
  std::string abortReason;    // why we ended the request ourselves ("" for a pause)
  bool aborted = false;
  double lastByteTime = 0;
  std::uint64_t lastBytes = 0;
  std::shared_ptr<HashState> hash;  // fresh downloads of large files only
  // The running request's end, shared with the check it starts at once; that check's result
  // comes through the verification queue, maybe before the step sees the end.
  std::shared_ptr<Landing> landing;
  bool armed = false;  // landing->armed as last set by the main thread
  struct Early {
    std::string error;
    bool placed = false;
  };
  std::optional<Early> earlyResult;  // a check's result that came before the step saw the end
  bool terminal() const { return state == State::Done || state == State::Failed; }
};

namespace {

// The key of the step's handler among the frame's platform events.
constexpr std::uintptr_t kFrameHookKey = 0xb0d1e5u;

// Files at least this large are hashed while they download.
constexpr std::uint64_t kFollowHashBytes = 1 << 20;

// Requests sent to the I/O thread beyond the running ones: they start there as soon as a running
// one ends, so no slot waits for a frame. At 30 frames a second a fast network ends several
// hundred small files within one frame, so a transfer's whole queue of a few thousand files goes
// at once (the waiting requests cost the I/O thread nothing until they start).
constexpr int kSentAhead = 4096;
// Requests set up per frame at most (each takes the main thread some 15 microseconds: 2,000 of
// them once, at the start of a transfer, rather than a frame's wait for every 256 files).
constexpr int kSendsPerFrame = 4096;

// The receive buffer of a download: its size up to 512 KB (fewer reads and writes for large
// files, no large buffer for small ones).
long BufferSizeFor(std::uint64_t size) {
  return static_cast<long>(std::clamp<std::uint64_t>(size, 16 << 10, 512 << 10));
}

// Hashes finished downloads on the engine's worker pool; results wait in a queue of their own
// until the per-frame step collects them (jobs share that queue, so one finishing at exit touches
// nothing freed).
class Verifier {
 public:
  struct Work {
    std::weak_ptr<Job> job;
    std::string path, md5, name;
    std::uint64_t size = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<HashState> hash;  // continue this running hash
    bool advanceOnly = false;         // hash what is on disk so far; no result
    std::string sha256 = {};          // checked too when not empty
    bool needSha256 = {};             // refused when no SHA-256 is given
    // Set for a check started by the request's end: which request it was for.
    std::shared_ptr<Landing> token = {};
    std::string installPath = {};  // where a good file goes when the landing is armed
  };
  struct Result {
    std::weak_ptr<Job> job;
    std::string error;  // "" when the file is good
    std::uint64_t generation = 0;
    std::shared_ptr<Landing> token = {};
    bool placed = false;  // renamed to its install path
  };

  static Verifier& Get() {
    static Verifier v;
    return v;
  }

  // (any thread)
  void Submit(Work w) {
    auto results = results_;
    pool_.Post([results, w = std::move(w)] {
      if (w.advanceOnly) {
        Advance(w);
        return;
      }
      Result r{w.job, Check(w), w.generation, w.token};
      if (r.error.empty() && w.token && !w.installPath.empty()) Place(w, r);
      std::lock_guard<std::mutex> lock(results->m);
      results->list.push_back(std::move(r));
    });
  }

  std::vector<Result> Drain() {
    std::lock_guard<std::mutex> lock(results_->m);
    std::vector<Result> out;
    out.swap(results_->list);
    return out;
  }

 private:
  struct Results {
    std::mutex m;
    std::vector<Result> list;
  };

  // (the pool is made first, so it outlives this object at exit)
  Verifier() : pool_(engine::WorkerPool::Engine()), results_(std::make_shared<Results>()) {}

  // Feeds the bytes of the file from h.done up to `limit` (or its current end) into the hash;
  // false when the file cannot be read. Called with h.m held.
  static bool Feed(HashState& h, const std::string& path, std::uint64_t limit) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = ::fseeko(f, static_cast<off_t>(h.done), SEEK_SET) == 0;
    std::vector<char> buf(1 << 16);
    while (ok && h.done < limit) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), limit - h.done.load()));
      std::size_t n = std::fread(buf.data(), 1, want, f);
      if (n == 0) break;
      h.md5.Update(buf.data(), n);
      h.done += n;
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
  }

  // A good file whose landing is armed goes to its install path now.
  static void Place(const Work& w, Result& r) {
    std::lock_guard<std::mutex> lock(w.token->m);
    if (!w.token->armed) return;
    if (Store::Place(w.name, w.path, w.installPath, &r.error)) w.token->placed = r.placed = true;
  }

  static void Advance(const Work& w) {
    std::lock_guard<std::mutex> lock(w.hash->m);
    w.hash->queued.store(false);
    if (w.hash->failed) return;
    std::error_code ec;
    auto size = fs::file_size(w.path, ec);
    if (!ec && size <= w.size && !Feed(*w.hash, w.path, size)) w.hash->failed = true;
  }

  static std::string Check(const Work& w) {
    std::error_code ec;
    auto size = fs::file_size(w.path, ec);
    if (ec) return "cannot read the download: " + ec.message();
    if (size != w.size)
      return "size mismatch (expected " + std::to_string(w.size) + " bytes, got " + std::to_string(size) + ")";
    std::string why;
    if (w.needSha256 && w.sha256.empty()) return "refused: its signed list gives no SHA-256 for it";
    if (!w.sha256.empty()) {
      auto sha = Sha256OfFile(w.path, &why);
      if (!sha) return why;
      if (*sha != w.sha256) return "SHA-256 mismatch (expected " + w.sha256 + ", got " + *sha + ")";
    }
    if (w.md5.empty()) return {};
    std::optional<std::string> md5;
    if (w.hash) {
      std::lock_guard<std::mutex> lock(w.hash->m);
      if (!w.hash->failed && Feed(*w.hash, w.path, w.size) && w.hash->done == w.size) md5 = w.hash->md5.HexDigest();
    }
    if (!md5) md5 = Md5::OfFile(w.path, &why);
    if (!md5) return why;
    if (*md5 != w.md5) return "MD5 mismatch (expected " + w.md5 + ", got " + *md5 + ")";
    return {};
  }

  engine::WorkerPool& pool_;
  std::shared_ptr<Results> results_;
};

engine::Task PumpTask() {
  for (;;) {
    Downloader::Get().Pump();
    co_await engine::NextFrame();
  }
}

std::uint64_t FileLength(const std::string& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

// Stops a landing from putting its file in place off the main thread; true when it did already.
bool Disarm(Job& job) {
  job.armed = false;
  if (!job.landing) return false;
  std::lock_guard<std::mutex> lock(job.landing->m);
  job.landing->armed = false;
  return job.landing->placed;
}

bool Placed(Job& job) {
  std::lock_guard<std::mutex> lock(job.landing->m);
  return job.landing->placed;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// "bytes 100-199/200" -> 100, 199, 200 (total -1 for "*"); false when malformed.
bool ParseContentRange(const std::string& v, std::uint64_t& first, std::uint64_t& last, long long& total) {
  unsigned long long a = 0, b = 0;
  char tail[32] = {0};
  if (std::sscanf(v.c_str(), "bytes %llu-%llu/%31s", &a, &b, tail) != 3) return false;
  first = a;
  last = b;
  if (std::strcmp(tail, "*") == 0) {
    total = -1;
  } else {
    char* end = nullptr;
    total = std::strtoll(tail, &end, 10);
    if (!end || *end) return false;
  }
  return first <= last;
}

// The answer to a Range request ignored the range: the whole body now follows the old partial
// bytes. Keep only the body.
bool DropPrefix(const std::string& path, std::uint64_t prefix, std::string* error) {
  std::string tmp = path + ".tmp";
  std::FILE* in = std::fopen(path.c_str(), "rb");
  std::FILE* out = in ? std::fopen(tmp.c_str(), "wb") : nullptr;
  bool ok = in && out && std::fseek(in, static_cast<long>(prefix), SEEK_SET) == 0;
  std::vector<char> buf(1 << 16);
  while (ok) {
    std::size_t n = std::fread(buf.data(), 1, buf.size(), in);
    if (n == 0) break;
    ok = std::fwrite(buf.data(), 1, n, out) == n;
  }
  ok = ok && !std::ferror(in);
  if (in) std::fclose(in);
  if (out && std::fclose(out) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    RemoveFile(tmp);
    if (error) *error = std::string("cannot rewrite the download: ") + std::strerror(errno);
  }
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transfer

Transfer::~Transfer() = default;

float Transfer::progress() const {
  if (total_ == 0) return isDone() ? 1.0f : 0.0f;
  return static_cast<float>(static_cast<double>(received_) / static_cast<double>(total_));
}

std::vector<std::pair<std::string, std::string>> Transfer::failures() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& j : jobs_)
    if (j->state == Job::State::Failed) out.emplace_back(j->item.name, j->error);
  return out;
}

bool Transfer::Step() {
  std::uint64_t received = 0;
  bool allEnded = true, anyFailed = false;
  for (auto& j : jobs_) {
    switch (j->state) {
      case Job::State::Done:
      case Job::State::Verifying: received += j->item.size; break;
      case Job::State::Running:
        received += std::min<std::uint64_t>(j->item.size, j->offset + (j->req ? j->req->downloadedBytes() : 0));
        break;
      default: received += std::min(j->kept, j->item.size); break;
    }
    if (!j->terminal()) allEnded = false;
    if (j->state == Job::State::Failed) anyFailed = true;
  }
  if (received > received_) {
    received_ = received;
    changed_ = true;
  }
  if (allEnded) {
    std::string why;
    if (anyFailed) {
      auto f = failures();
      error_ = f.front().first + ": " + f.front().second;
      if (f.size() > 1) error_ += " (and " + std::to_string(f.size() - 1) + " more files failed)";
      status_ = TransferStatus::Failed;
    } else if (finish_ && !finish_(&why)) {
      error_ = why;
      status_ = TransferStatus::Failed;
    } else {
      error_.clear();
      received_ = total_;
      status_ = TransferStatus::Success;
    }
    changed_ = true;
  }
  if (changed_) {
    changed_ = false;
    updated.Invoke(*this);
  }
  return allEnded;
}

void Transfer::Retry() {
  bool any = false;
  for (auto& j : jobs_) {
    if (j->state != Job::State::Failed) continue;
    j->state = Job::State::Waiting;
    j->error.clear();
    any = true;
  }
  if (!any && status_ != TransferStatus::Failed) return;
  status_ = TransferStatus::Processing;
  error_.clear();
  changed_ = true;
  Downloader::Get().Requeue(shared_from_this());
}

void Transfer::Pause() {
  if (paused_ || isDone()) return;
  paused_ = true;
  changed_ = true;
  // From now on no file of it goes in place off the main thread (the step arms again the ones
  // another running transfer wants); one whose end the step has not seen waits for the resume.
  for (auto& j : jobs_) Disarm(*j);
}

void Transfer::Resume() {
  if (!paused_) return;
  paused_ = false;
  changed_ = true;
}

// ---------------------------------------------------------------------------------------------
// Downloader

Downloader& Downloader::Get() {
  static Downloader d;
  return d;
}

Downloader::Downloader() : lane_(engine::net::RequestLane::Make(maxConcurrent_)) {}

void Downloader::set_maxConcurrent(int n) {
  maxConcurrent_ = n < 1 ? 1 : n;
  lane_->set_limit(maxConcurrent_);
}

void Downloader::EnsurePumping() {
  // The step runs early in each frame, with the frame's platform events (after the ends of
  // requests are published, before behaviours and tasks): a driver waiting on a transfer sees
  // its end in the frame that first could. The task is the step for frames without that hook.
  if (!engine::Player::platformEvents.HasKey(kFrameHookKey))
    engine::Player::platformEvents.Add([] { Downloader::Get().Pump(); }, kFrameHookKey);
  if (pump_.running()) return;
  pump_ = engine::Tasks::Start(PumpTask(), nullptr, "bundlekit.downloads");
}

std::shared_ptr<Transfer> Downloader::Start(std::vector<TransferItem> items, std::function<bool(std::string*)> finish) {
  std::shared_ptr<Transfer> t(new Transfer());
  t->finish_ = std::move(finish);
  t->status_ = TransferStatus::Processing;
  std::size_t firstNew = queue_.size();
  for (auto& item : items) {
    t->total_ += item.size;
    std::shared_ptr<Job> job;
    if (auto it = byKey_.find(item.key); it != byKey_.end()) job = it->second.lock();
    if (job && job->state == Job::State::Done) job.reset();  // a new download of a file installed before
    if (!job) {
      job = std::make_shared<Job>();
      job->item = std::move(item);
      job->kept = FileLength(job->item.partialPath);
      byKey_[job->item.key] = job;
      queue_.push_back(job);
    } else if (job->state == Job::State::Failed) {
      job->state = Job::State::Waiting;
      job->error.clear();
      queue_.push_back(job);
    }
    t->jobs_.push_back(std::move(job));
  }
  // The largest files of a transfer first: the small ones then fill the other slots, and the
  // transfer does not end on one large file running alone.
  std::stable_sort(queue_.begin() + static_cast<std::ptrdiff_t>(firstNew), queue_.end(),
                   [](const auto& a, const auto& b) { return a->item.size > b->item.size; });
  active_.push_back(t);
  EnsurePumping();
  // The new files go to the I/O thread now, not at the next frame's step. They are put in place
  // off the main thread only from that step on: a pause in this frame holds every one of them.
  if (!offline_) {
    int sent = 0;
    for (auto& j : queue_)
      if (j->state == Job::State::Running) ++sent;
    std::unordered_set<Job*> wanted;
    for (auto& j : t->jobs_)
      if (!j->terminal()) wanted.insert(j.get());
    SendWaiting(wanted, sent, kSendsPerFrame, false);
  }
  return t;
}

void Downloader::SendWaiting(const std::unordered_set<Job*>& wanted, int sent, int most, bool step) {
  int sends = 0;
  for (auto& job : queue_) {
    if (sent >= maxConcurrent_ + kSentAhead || sends >= most) break;
    if (job->state == Job::State::Waiting && wanted.count(job.get())) {
      StartJob(job, step);
      ++sends;
      if (job->state == Job::State::Running) ++sent;
    }
  }
}

void Downloader::Requeue(const std::shared_ptr<Transfer>& t) {
  for (auto& j : t->jobs_)
    if (j->state == Job::State::Waiting && std::find(queue_.begin(), queue_.end(), j) == queue_.end())
      queue_.push_back(j);
  if (std::find(active_.begin(), active_.end(), t) == active_.end()) active_.push_back(t);
  EnsurePumping();
}

double Downloader::Bandwidth() const {
  bool any = std::any_of(queue_.begin(), queue_.end(), [](auto& j) { return j->state == Job::State::Running; });
  if (!any || samples_.size() < 2) return 0;
  double dt = samples_.back().first - samples_.front().first;
  if (dt <= 0) return 0;
  return static_cast<double>(samples_.back().second - samples_.front().second) / dt;
}

int Downloader::runningCount() const { return lane_->running(); }

std::set<std::string> Downloader::BusyKeys() const {
  std::set<std::string> out;
  for (auto& j : queue_)
    if (j->state == Job::State::Running || j->state == Job::State::Verifying) out.insert(j->item.key);
  return out;
}

void Downloader::Fail(Job& job, std::string why, bool discardPartial) {
  if (discardPartial) RemoveFile(job.item.partialPath);
  job.kept = FileLength(job.item.partialPath);
  job.state = Job::State::Failed;
  job.error = std::move(why);
  job.req.reset();
  engine::Log::Warning("bundlekit: download failed: " + job.item.name + " (" + job.item.url + "): " + job.error);
}

void Downloader::StartJob(const std::shared_ptr<Job>& job, bool arm) {
  if (offline_) {
    Fail(*job, "offline mode", false);
    return;
  }
  job->kept = FileLength(job->item.partialPath);
  if (job->kept > job->item.size) {  // longer than the file can be: not ours to continue
    RemoveFile(job->item.partialPath);
    job->kept = 0;
  }
  if (job->kept == job->item.size) {  // fully downloaded before, not yet checked
    Verify(job);
    return;
  }
  std::string error;
  if (!Store::MakeParents(job->item.partialPath, &error)) {
    Fail(*job, error, false);
    return;
  }
  auto req = engine::net::WebRequest::Get(job->item.url);
  req->set_maxResponseBytes(job->item.size);
  // Under kLowSpeedBytes a second for the stall time fails the file (a trickle that never stops).
  if (stallSeconds_ > 0) req->set_lowSpeedLimit(kLowSpeedBytes, stallSeconds_);
  req->set_lane(lane_);
  req->set_bufferSize(BufferSizeFor(job->item.size));
  req->set_downloadFile(job->item.partialPath, job->kept > 0);
  if (job->kept > 0) req->SetRequestHeader("Range", "bytes=" + std::to_string(job->kept) + "-");
  job->offset = job->kept;
  job->hash = job->kept == 0 && job->item.size >= kFollowHashBytes && verifyByHash_ ? std::make_shared<HashState>() : nullptr;
  if (job->hash) {
    // The hash follows the file as its writer writes it, not as frames see it grow.
    Verifier::Work advance{job, job->item.partialPath, {}, job->item.name, job->item.size, generation_, job->hash, true};
    req->set_onWritten([advance = std::move(advance)](std::uint64_t written) {
      auto& h = *advance.hash;
      if (written >= h.done.load() + kFollowHashBytes / 4 && !h.queued.exchange(true)) Verifier::Get().Submit(advance);
    });
  }
  job->counted = 0;
  job->aborted = false;
  job->abortReason.clear();
  job->lastByteTime = engine::Time::realtimeSinceStartup();
  job->lastBytes = 0;
  job->earlyResult.reset();
  // A fresh download answered 200, or a resumed one answered 206, starts its check the moment
  // its file is closed, on the worker pool, instead of waiting for the next frame's step to see
  // the end (the step still makes every other check first and takes the result only then); a
  // good file goes to its install path there too once its landing is armed.
  // (a resumed file lands in the step, after its Content-Range is checked)
  auto landing = std::make_shared<Landing>();
  landing->armed = arm && job->offset == 0;
  job->landing = landing;
  job->armed = landing->armed;
  Verifier::Work work{job, job->item.partialPath, verifyByHash_ ? job->item.md5 : std::string(),
                      job->item.name, job->item.size, generation_, job->hash, false};
  work.sha256 = job->item.sha256;
  work.needSha256 = job->item.needSha256;
  work.token = landing;
  work.installPath = job->item.installPath;
  bool resumed = job->offset > 0;
  req->set_onEnd([landing, resumed, work = std::move(work)](engine::net::WebRequest::Result result, long code) {
    using R = engine::net::WebRequest::Result;
    if (result != R::Success || code >= 300 || (code == 206) != resumed) return;
    landing->started.store(true);
    Verifier::Get().Submit(work);
  });
  job->req = req;
  job->state = Job::State::Running;
  req->Send();
}

void Downloader::Verified(Job& job, const std::string& error, bool placed) {
  if (!error.empty()) {
    Fail(job, error, true);
    return;
  }
  std::string why;
  const std::string* at = &job.item.partialPath;
  if (!job.item.installPath.empty()) {
    if (!placed && !Store::Place(job.item.name, job.item.partialPath, job.item.installPath, &why)) {
      Fail(job, why, true);
      return;
    }
    at = &job.item.installPath;
  }
  if (job.item.install && !job.item.install(*at, &why)) {
    Fail(job, why, true);
    return;
  }
  job.state = Job::State::Done;
  job.kept = job.item.size;
  job.landing.reset();
}

void Downloader::Verify(const std::shared_ptr<Job>& job) {
  bool started = job->req && job->landing && job->landing->started.load();
  if (!started) job->landing.reset();  // (its result, if any, is not this check's)
  job->state = Job::State::Verifying;
  job->req.reset();
  if (started) {  // the check began when the request ended
    job->hash.reset();
    if (auto early = std::move(job->earlyResult)) {
      job->earlyResult.reset();
      Verified(*job, early->error, early->placed);
    } else if (Placed(*job)) {  // in place already; its result is still on its way
      Verified(*job, {}, true);
    }
    return;
  }
  Verifier::Work work{job, job->item.partialPath, verifyByHash_ ? job->item.md5 : std::string(),
                      job->item.name, job->item.size, generation_, job->hash, false};
  work.sha256 = job->item.sha256;
  work.needSha256 = job->item.needSha256;
  Verifier::Get().Submit(std::move(work));
  job->hash.reset();
}

void Downloader::Finished(const std::shared_ptr<Job>& job, const std::unordered_set<Job*>& wanted) {
  auto req = job->req;
  const auto& it = job->item;
  using R = engine::net::WebRequest::Result;
  if (job->aborted && req->result() != R::Success) {
    if (job->abortReason.empty()) {  // paused: the partial file waits for the resume
      job->req.reset();
      job->kept = FileLength(it.partialPath);
      job->state = Job::State::Waiting;
    } else {
      Fail(*job, job->abortReason, job->abortReason.rfind("long body", 0) == 0);
    }
    return;
  }
  switch (req->result()) {
    case R::Success: break;
    case R::ProtocolError:
      // 416: the partial file does not fit the file on the server; start over next time.
      Fail(*job, req->error(), req->responseCode() == 416);
      return;
    case R::DataProcessingError:
      if (req->error() == "Maximum file size exceeded") {  // curl refused a Content-Length over the entry's size
        Fail(*job, "long body (the answer is larger than " + std::to_string(it.size) + " bytes)", true);
        return;
      }
      Fail(*job, req->error(), false);
      return;
    default:
      // Downloads have no overall time-out: a time-out is the low-speed rule.
      if (stallSeconds_ > 0 && req->error() == "Timeout was reached") {
        Fail(*job,
             "too slow: under " + std::to_string(kLowSpeedBytes) + " bytes per second for " +
                 std::to_string(std::max(1L, std::lround(stallSeconds_))) + " s (" + req->error() + ")",
             false);
        return;
      }
      Fail(*job, req->error(), false);
      return;
  }
  long code = req->responseCode();
  // A fresh 200 whose size and hashes passed is in place already; otherwise it stays in its
  // partial file from here on, for the checks below (its check's result still counts).
  if (job->landing && Disarm(*job)) {
    Verify(job);
    return;
  }
  if (job->offset > 0 && code == 206) {
    auto range = req->GetResponseHeader("Content-Range").value_or("");
    std::uint64_t first = 0, last = 0;
    long long total = 0;
    bool fits = ParseContentRange(range, first, last, total) && first == job->offset && last + 1 == it.size &&
                (total < 0 || static_cast<std::uint64_t>(total) == it.size);
    if (!fits) {
      Fail(*job,
           "Content-Range \"" + range + "\" does not continue the partial file at byte " + std::to_string(job->offset),
           true);
      return;
    }
  } else if (job->offset > 0) {
    // The server sent the whole file instead of the rest: it starts over from the body.
    std::string why;
    if (!DropPrefix(it.partialPath, job->offset, &why)) {
      Fail(*job, why, true);
      return;
    }
  } else if (code == 206) {
    Fail(*job, "a partial answer to a request for the whole file", true);
    return;
  }
  std::uint64_t len = FileLength(it.partialPath);
  if (len < it.size) {
    Fail(*job, "short body (" + std::to_string(len) + " of " + std::to_string(it.size) + " bytes)", false);
    return;
  }
  if (len > it.size) {
    Fail(*job, "long body (" + std::to_string(len) + " bytes, expected " + std::to_string(it.size) + ")", true);
    return;
  }
  // Every transfer of the file is paused: unless its check put it in place before the pause, the
  // complete partial file waits for the resume (checked again then).
  if (!wanted.count(job.get())) {
    job->req.reset();
    job->landing.reset();
    job->earlyResult.reset();
    job->hash.reset();
    job->kept = FileLength(it.partialPath);
    job->state = Job::State::Waiting;
    return;
  }
  Verify(job);
}

void Downloader::Pump() {
  int frame = engine::Time::frameCount();
  if (frame == pumpFrame_) return;
  pumpFrame_ = frame;
  double now = engine::Time::realtimeSinceStartup();

  for (auto& r : Verifier::Get().Drain()) {
    auto job = r.job.lock();
    if (!job || r.generation != generation_) continue;
    if (r.token && r.token != job->landing) continue;  // for an earlier request of the file
    if (r.token && job->state == Job::State::Running) {
      job->earlyResult = Job::Early{std::move(r.error), r.placed};  // the request ended; the step below sees it
      continue;
    }
    if (job->state != Job::State::Verifying) continue;
    Verified(*job, r.error, r.placed);
  }

  // Which files some unpaused transfer still wants.
  std::unordered_set<Job*> wanted;
  for (auto& t : active_)
    if (!t->paused_)
      for (auto& j : t->jobs_)
        if (!j->terminal()) wanted.insert(j.get());

  int sent = 0;  // requests sent and not yet seen ended (running or waiting on the lane)
  for (auto& job : queue_) {
    if (job->state != Job::State::Running) continue;
    auto& req = job->req;
    std::uint64_t got = req->downloadedBytes();
    if (got > job->counted) {
      receivedTotal_ += got - job->counted;
      job->counted = got;
    }
    if (req->isDone()) {
      Finished(job, wanted);
      continue;
    }
    ++sent;
    if (!job->armed && job->landing && job->offset == 0 && wanted.count(job.get())) {  // from now on it lands off the main thread
      job->armed = true;
      std::lock_guard<std::mutex> lock(job->landing->m);
      job->landing->armed = true;
    }
    if (job->aborted) continue;
    if (got != job->lastBytes || !req->running()) {  // (waiting on the lane is no stall)
      job->lastBytes = got;
      job->lastByteTime = now;
    }
    if (got > job->item.size) {
      // (a resumed file is checked again at its end: an answer that ignored the Range header
      // may carry the whole file after the partial bytes)
      job->abortReason = "long body (more than " + std::to_string(job->item.size) + " bytes)";
    } else if (stallSeconds_ > 0 && now - job->lastByteTime > stallSeconds_) {
      job->abortReason = "no data for " + std::to_string(static_cast<int>(stallSeconds_)) + " seconds";
    } else if (!wanted.count(job.get())) {
      job->abortReason.clear();
    } else {
      continue;
    }
    job->aborted = true;
    req->Abort();
  }
  SendWaiting(wanted, sent, kSendsPerFrame, true);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](auto& j) { return j->terminal(); }), queue_.end());

  samples_.emplace_back(now, receivedTotal_);
  while (samples_.size() > 2 && now - samples_[1].first >= 1.0) samples_.pop_front();

  // Transfers: a snapshot, since updated handlers may start or retry transfers.
  auto snapshot = active_;
  for (auto& t : snapshot) {
    if (t->isDone()) continue;
    if (t->Step()) active_.erase(std::remove(active_.begin(), active_.end(), t), active_.end());
  }
}

void Downloader::Reset() {
  ++generation_;
  for (auto& j : queue_) Disarm(*j);  // nothing lands in a folder being dropped
  for (auto& j : queue_)
    if (j->req) j->req->Abort();
  for (auto& j : queue_)
    if (j->req) j->req->Wait(5);
  queue_.clear();
  byKey_.clear();
  active_.clear();
  samples_.clear();
  receivedTotal_ = 0;
  engine::Player::platformEvents.RemoveKey(kFrameHookKey);
  pump_.Stop();
  pump_ = {};
  pumpFrame_ = -1;
}

}  // namespace bundlekit

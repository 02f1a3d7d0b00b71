/*
 * Sends log lines to stderr and to registered listeners through one shared function. The on/off
 * switch is tested first; then a single mutex covers the console settings, the output and the
 * listener calls, so lines from different threads do not interleave. The capture class is itself a
 * listener, storing lines under its own mutex, which its queries take without the log's lock.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
  std::mutex mu;
  std::map<int, Log::DetailedListener> listeners;
  int nextToken = 1;
  bool console = true;
  LogType consoleLevel = LogType::Log;
};

LogState& State() {
  static LogState* s = new LogState();  // never destroyed: worker threads may log during exit
  return *s;
}

// Atomic and outside the locked state, so a disabled log returns without taking the mutex or
// copying text.
std::atomic<bool> g_enabled{true};

const char* Tag(LogType t) {
  switch (t) {
    case LogType::Warning: return "W";
    case LogType::Error:
    case LogType::Exception: return "E";
    default: return "I";
  }
}

}  // namespace

namespace {

void WriteLine(LogType type, std::string_view message, std::string_view stackTrace) {
  if (!g_enabled.load(std::memory_order_relaxed)) return;
  // A string_view need not end in a null, which %s requires.
  std::string line(message);
  std::string trace(stackTrace);
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  // Compares enum values, so the order of LogType matters: with the level at Warning (1), Log (0)
  // is skipped here but still reaches the listeners.
  if (s.console && type >= s.consoleLevel) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::fprintf(stderr, "%02d:%02d:%02d.%03d %s %s%s%s\n", tm.tm_hour, tm.tm_min, tm.tm_sec, ms, Tag(type),
                 line.c_str(), trace.empty() ? "" : "\n", trace.c_str());
  }
  // Runs in token order, which is registration order. The mutex is not recursive, so a listener
  // must not add or remove listeners either.
  for (auto& [token, listener] : s.listeners) listener(type, line, trace);
}

}  // namespace

void Log::Write(LogType type, std::string_view message) { WriteLine(type, message, {}); }

void Log::Exception(std::string_view message, std::string_view stackTrace) {
  WriteLine(LogType::Exception, message, stackTrace);
}

void Log::SetEnabled(bool enabled) { g_enabled.store(enabled); }
bool Log::Enabled() { return g_enabled.load(); }

void Log::SetConsoleLevel(LogType minimum) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().consoleLevel = minimum;
}

void Log::SetConsole(bool on) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().console = on;
}

int Log::AddListener(Listener listener) {
  return AddListener(DetailedListener(
      [plain = std::move(listener)](LogType type, const std::string& message, const std::string& trace) {
        plain(type, trace.empty() ? message : message + "\n" + trace);
      }));
}

int Log::AddListener(DetailedListener listener) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  int token = s.nextToken++;
  s.listeners.emplace(token, std::move(listener));
  return token;
}

void Log::RemoveListener(int token) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.listeners.erase(token);
}

struct LogCapture::Impl {
  mutable std::mutex mu;
  std::vector<std::pair<LogType, std::string>> lines;
};

LogCapture::LogCapture() : impl_(new Impl()) {
  Impl* impl = impl_;
  token_ = Log::AddListener([impl](LogType t, const std::string& line) {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->lines.emplace_back(t, line);
  });
}

LogCapture::~LogCapture() {
  // Must come before the delete: removal waits for the log's lock, so once it returns no write is
  // still using impl_.
  Log::RemoveListener(token_);
  delete impl_;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// An exception with a trace is stored as message, line feed, trace, and exactLine must match all
// of it.
bool LogCapture::Has(LogType type, std::string_view exactLine) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  for (auto& [t, l] : impl_->lines)
    if (t == type && l == exactLine) return true;
  return false;
}

// Counts lines, not occurrences: a line "aa" adds 1 for "a". An empty text matches every line.
int LogCapture::Count(std::string_view text) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  int n = 0;
  for (auto& [t, l] : impl_->lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

std::string LogCapture::All() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::string out;
  for (auto& [t, l] : impl_->lines) {
    out += Tag(t);
    out += ' ';
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace engine

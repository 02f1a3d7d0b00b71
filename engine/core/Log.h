// The engine log: four kinds of line (log, warning, error, and exception: an error with the
// stack it was raised at), an on/off switch, listeners. Safe to call from any thread; listeners
// run on the calling thread under the log's lock, so they must be quick and must not log
// themselves (a listener that acts on the main thread queues and acts in its own update).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Log = 0, Warning = 1, Error = 2, Exception = 3 };

class Log {
 public:
  using Listener = std::function<void(LogType, const std::string&)>;
  // Sees the message and the stack trace apart (empty for lines other than exceptions).
  using DetailedListener = std::function<void(LogType, const std::string& message, const std::string& stackTrace)>;

  static void Write(LogType type, std::string_view message);
  static void Info(std::string_view message) { Write(LogType::Log, message); }
  static void Warning(std::string_view message) { Write(LogType::Warning, message); }
  static void Error(std::string_view message) { Write(LogType::Error, message); }
  // The console shows the trace below the message; plain listeners get both as one text (message,
  // a line feed, the trace), detailed listeners apart.
  static void Exception(std::string_view message, std::string_view stackTrace);

  // Off: nothing is written anywhere (the release build's default is decided by the host).
  static void SetEnabled(bool enabled);
  static bool Enabled();

  // Console output (stderr) shows lines of at least this kind; listeners see every line.
  static void SetConsoleLevel(LogType minimum);
  static void SetConsole(bool on);

  // Returns a token for RemoveListener.
  static int AddListener(Listener listener);
  static int AddListener(DetailedListener listener);
  static void RemoveListener(int token);
};

// Collects lines while alive; tests use it to assert on exact log texts.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(std::string_view text) const;                  // any line containing text
  bool Has(LogType type, std::string_view exactLine) const;    // a line equal to exactLine
  int Count(std::string_view text) const;                      // lines containing text
  std::string All() const;                                     // every line, newline-separated

 private:
  struct Impl;
  Impl* impl_;
  int token_;
};

}  // namespace engine

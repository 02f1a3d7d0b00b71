// The shell's leveled log. Messages below Logger::Level are dropped; levels 0-1 go to the
// engine log as plain lines, 2 as warnings, 3-4 as errors. Safe from any thread.
#pragma once
#include <atomic>
#include <string>
#include <string_view>

enum class LogLevel : int {
  DebugLevel = 0,
  InformationLevel = 1,
  WarningLevel = 2,
  ErrorLevel = 3,
  FatalLevel = 4,
  None = 5,
};

class Logger {
 public:
  static LogLevel GetLevel() { return static_cast<LogLevel>(level_.load(std::memory_order_relaxed)); }
  static void SetLevel(LogLevel level) { level_.store(static_cast<int>(level), std::memory_order_relaxed); }

  static void Trace(std::string_view message) { WriteLog(message, LogLevel::DebugLevel); }
  static void Log(std::string_view message) { WriteLog(message, LogLevel::InformationLevel); }
  static void Infor(std::string_view message) { WriteLog(message, LogLevel::InformationLevel); }
  static void Warning(std::string_view message) { WriteLog(message, LogLevel::WarningLevel); }
  static void Error(std::string_view message) { WriteLog(message, LogLevel::ErrorLevel); }
  static void Fatal(std::string_view message) { WriteLog(message, LogLevel::FatalLevel); }
  static void WriteLog(std::string_view data, LogLevel lvl);
  // An error with the stack it was raised at (the engine log's exception kind), at error level.
  static void Exception(std::string_view message, std::string_view stackTrace);

 private:
  static inline std::atomic<int> level_{static_cast<int>(LogLevel::DebugLevel)};
};

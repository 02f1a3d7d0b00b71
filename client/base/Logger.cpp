/*
 * Filters messages against one shared atomic threshold before the engine log gets them.
 * LogLevel::None is refused as a message level, and as the threshold it silences both WriteLog and
 * Exception.
 */
#include "client/base/Logger.h"

#include "engine/core/Log.h"

void Logger::WriteLog(std::string_view data, LogLevel lvl) {
  int l = static_cast<int>(lvl);
  if (l < level_.load(std::memory_order_relaxed) || l >= static_cast<int>(LogLevel::None)) return;
  if (l <= 1)
    engine::Log::Info(data);
  else if (l == 2)
    engine::Log::Warning(data);
  else
    engine::Log::Error(data);
}

void Logger::Exception(std::string_view message, std::string_view stackTrace) {
  if (static_cast<int>(LogLevel::ErrorLevel) < level_.load(std::memory_order_relaxed)) return;
  engine::Log::Exception(message, stackTrace);
}

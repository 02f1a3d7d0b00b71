// The library's own log lines, which its user may switch off.
#pragma once
#include <atomic>
#include <string_view>

#include "engine/core/Log.h"

namespace bundlekit {

inline std::atomic<bool> logging{true};

inline void LogInfo(std::string_view m) {
  if (logging.load(std::memory_order_relaxed)) engine::Log::Info(m);
}
inline void LogWarning(std::string_view m) {
  if (logging.load(std::memory_order_relaxed)) engine::Log::Warning(m);
}

}  // namespace bundlekit

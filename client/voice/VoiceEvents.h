// Where the voice controller's events to the scripts go: the native event module lives above this
// library, so the script host installs these two entries (the JSON entry, and the named entry with
// a VoiceData). Until it does, an event is logged as a warning and dropped.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "client/voice/VoiceData.h"

namespace VoIP {

struct VoiceEvents {
  static inline std::function<void(const std::string& json)> notifyJson;
  static inline std::function<void(const std::string& name, std::shared_ptr<VoiceData> data)> notifyVoiceData;
};

}  // namespace VoIP

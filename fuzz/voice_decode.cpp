// Voice clips from another player: MicrophoneManager.Decode on any bytes (the first byte picks
// the sender's seconds), and the same packets received while the clip plays, where index jumps ask
// for concealment. Malformed clips fail with std::invalid_argument and nothing else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "client/voice/MicrophoneManager.h"
#include "client/voice/VoicePacketWrapper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MicrophoneManager* manager = [] {
    engine::Time::UseManualClock();
    return MicrophoneManager::Instance();
  }();
  if (size < 1) return 0;
  const int seconds = int(data[0] & 0x7F) - 20;
  std::span<const std::uint8_t> clip(data + 1, size - 1);
  try {
    manager->Decode(seconds, clip);
  } catch (const std::invalid_argument&) {
  }
  if (data[0] & 0x80) {  // received while playing: gaps are concealed
    auto* player = manager->gameObject()->GetComponent<VoIP::VoiceClipPlayer>();
    player->SetSampleRate(16000, 2);
    player->Play("");
    manager->nextExpectedIndex = 1;
    std::size_t at = 0;
    VoIP::VoicePacketWrapper packet;
    while (at < clip.size() && VoIP::VoicePacketWrapper::Read(clip, at, packet, nullptr)) manager->ReceiveAudioData(packet);
  }
  return 0;
}

// Round-trip times per command id, measured from the TCP client's handlers: a sample of the sent
// packets of registered commands is stamped with its send time and matched to the answer that
// carries the same index id. Samples that a later answer skipped over are set aside; once older
// than 5 seconds they count as 5000 ms. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/net/InputPacket.h"
#include "client/net/OutputPacket.h"

namespace Brennic::TCP {

class NetRTT {
 public:
  static constexpr int List_Size = 5000;

  struct RTTStruct {
    std::uint16_t cmd = 0;
    int time = 0;   // average round trip, milliseconds
    int count = 0;  // samples averaged
  };

  // Current time in 100 ns ticks; a monotonic clock unless replaced (tests use a manual one).
  using Clock = std::function<std::int64_t()>;
  static std::int64_t SteadyTicks();

  static NetRTT& Instance();

  // Attaches to the TCP client's connect, send and receive handlers.
  void Enable();
  void Disable();
  bool IsEnabled() const { return isEnable; }

  // Samples `rate` percent of the sent packets of cmd. Throws std::invalid_argument when cmd is
  // registered already.
  void Register(int cmd, int rate);
  void Unregister(int cmd);

  std::vector<int> GetRttList() const;        // command id, average ms, sample count, per command
  std::string GetRTTListString() const;       // "1001:35,1002:120,"
  void ClearRTTList() { rttList.clear(); }
  void CheckDiscardList();
  void Reset();
  void OnDestroy() {}

  void OnTcpConnect(const std::string& err);
  void OnTcpSend(const std::shared_ptr<OutputPacket>& pack);
  void OnTcpReceived(const std::shared_ptr<InputPacket>& pack);
  void RecordRTT(const OutputPacket& o, const InputPacket& i);
  void RecordRTT(std::uint16_t cmd, int time);

  void SetClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(SteadyTicks); }
  int PendingCount() const { return count; }
  std::size_t DiscardCount() const { return discardList.size(); }

  NetRTT();
  NetRTT(const NetRTT&) = delete;
  NetRTT& operator=(const NetRTT&) = delete;

 private:
  bool isEnable = false;
  std::mt19937 random;
  std::unordered_map<int, int> listenID;
  std::vector<std::shared_ptr<OutputPacket>> list;  // the ring; capacity List_Size, reserved once
  std::vector<std::shared_ptr<OutputPacket>> discardList;
  int index = 0;  // ring position of the oldest pending sample
  int count = 0;  // pending samples in the ring
  std::vector<RTTStruct> rttList;  // in first-measured order
  Clock clock_ = SteadyTicks;
  std::uint64_t connectHandle_ = 0, sendHandle_ = 0, receiveHandle_ = 0;
};

}  // namespace Brennic::TCP

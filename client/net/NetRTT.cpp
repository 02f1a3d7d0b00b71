/*
 * Keeps a running average of answer times per command. Enable hooks three handlers to the TCP
 * client: a send puts a sampled packet in the ring, a receive takes it out and passes the elapsed
 * time to RecordRTT. Samples skipped by a later answer wait in discardList for a late answer or
 * for CheckDiscardList. Each connect event empties everything, registrations included, so Register
 * has to follow it.
 */
#include "client/net/NetRTT.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "client/base/Logger.h"
#include "client/net/TcpClient.h"

namespace Brennic::TCP {

namespace {
constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::int64_t kDiscardAfterTicks = 50000000;  // 5 seconds
constexpr int kMaxRtt = 5000;
}  // namespace

std::int64_t NetRTT::SteadyTicks() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

NetRTT& NetRTT::Instance() {
  static NetRTT instance;
  return instance;
}

NetRTT::NetRTT() { list.reserve(List_Size); }

void NetRTT::Enable() {
  // A second call must not attach the handlers again, or each sampled packet could enter the ring
  // twice.
  if (isEnable) return;
  isEnable = true;
  TcpClient& tcp = TcpClient::getInstance();
  connectHandle_ = tcp.TcpConnectHandler.Add([this](const std::string& err) { OnTcpConnect(err); });
  sendHandle_ = tcp.SendTcpHanler.Add([this](const std::shared_ptr<OutputPacket>& p) { OnTcpSend(p); });
  receiveHandle_ = tcp.ReceiveTcpHanler.Add([this](const std::shared_ptr<InputPacket>& p) { OnTcpReceived(p); });
}

void NetRTT::Disable() {
  if (!isEnable) return;
  isEnable = false;
  TcpClient& tcp = TcpClient::getInstance();
  tcp.TcpConnectHandler.RemoveHandle(connectHandle_);
  tcp.SendTcpHanler.RemoveHandle(sendHandle_);
  tcp.ReceiveTcpHanler.RemoveHandle(receiveHandle_);
  Reset();
}

void NetRTT::Register(int cmd, int rate) {
  if (!listenID.emplace(cmd, rate).second)
    throw std::invalid_argument("NetRTT.Register: command " + std::to_string(cmd) + " is registered already");
}

// Samples already pending stay and are still measured.
void NetRTT::Unregister(int cmd) { listenID.erase(cmd); }

std::vector<int> NetRTT::GetRttList() const {
  std::vector<int> out;
  out.reserve(rttList.size() * 3);
  for (const auto& r : rttList) {
    out.push_back(r.cmd);
    out.push_back(r.time);
    out.push_back(r.count);
  }
  return out;
}

std::string NetRTT::GetRTTListString() const {
  std::string out;
  for (const auto& r : rttList) out += std::to_string(r.cmd) + ":" + std::to_string(r.time) + ",";
  return out;
}

void NetRTT::Reset() {
  listenID.clear();
  list.clear();  // keeps the ring's storage
  discardList.clear();
  rttList.clear();
  index = 0;
  count = 0;
}

void NetRTT::OnTcpConnect(const std::string& /*err*/) { Reset(); }

void NetRTT::OnTcpSend(const std::shared_ptr<OutputPacket>& pack) {
  if (!isEnable || !pack) return;
  if (count >= List_Size) {
    Logger::Error("NetRTT循环队列满了");
    return;
  }
  auto rate = listenID.find(pack->CommandID());
  if (rate == listenID.end()) return;
  // The draw is 0 to 99: rate 30 keeps draws 0 to 29, rate 100 keeps every packet, rate 0 none.
  if (std::uniform_int_distribution<int>(0, 99)(random) >= rate->second) return;
  // Until the vector has grown to List_Size, index + count equals list.size(), so push_back lands
  // on the slot the modulo would give. In a full ring with index 4998 and count 3, that slot is
  // 5001 % 5000 = 1.
  if (list.size() < static_cast<std::size_t>(List_Size))
    list.push_back(pack);
  else
    list[static_cast<std::size_t>((index + count) % List_Size)] = pack;
  pack->time = clock_();
  ++count;
}

void NetRTT::OnTcpReceived(const std::shared_ptr<InputPacket>& pack) {
  if (!isEnable || !pack) return;
  const int id = pack->IndexID();
  if (id <= 0) return;
  if (count == 0 && discardList.empty()) return;
  for (int a = 1; a <= count; ++a) {
    const int pos = (index + a - 1) % List_Size;
    auto& sample = list[static_cast<std::size_t>(pos)];
    // The scan relies on ids rising from the oldest sample on: a larger pending id means this one
    // can only be in discardList.
    if (id < sample->IndexID()) break;
    if (id == sample->IndexID()) {
      // With 10001, 10004 and 10007 pending, an answer to 10004 moves 10001 to discardList, sets
      // index to 10007's slot and leaves count at 1.
      for (int k = 0; k < a - 1; ++k) discardList.push_back(std::move(list[static_cast<std::size_t>((index + k) % List_Size)]));
      std::shared_ptr<OutputPacket> matched = std::move(sample);
      index = (pos + 1) % List_Size;
      count -= a;
      RecordRTT(*matched, *pack);
      return;
    }
  }
  auto it = std::find_if(discardList.begin(), discardList.end(),
                         [id](const std::shared_ptr<OutputPacket>& p) { return p->IndexID() == id; });
  if (it != discardList.end()) {
    std::shared_ptr<OutputPacket> matched = std::move(*it);
    discardList.erase(it);
    RecordRTT(*matched, *pack);
  }
}

void NetRTT::RecordRTT(const OutputPacket& o, const InputPacket& /*i*/) {
  const std::int64_t elapsed = (clock_() - o.time) / kTicksPerMillisecond;
  RecordRTT(o.CommandID(), static_cast<int>(std::clamp<std::int64_t>(elapsed, INT32_MIN, INT32_MAX)));
}

// The mean needs no stored samples: 30 ms over 2 samples and a new 60 give (60 + 30 * 2) / 3 = 40,
// fractions dropped.
void NetRTT::RecordRTT(std::uint16_t cmd, int time) {
  const int t = std::min(time, kMaxRtt);
  for (auto& r : rttList) {
    if (r.cmd != cmd) continue;
    // 64-bit: average times count overflows an int after some 430,000 samples.
    r.time = static_cast<int>((static_cast<std::int64_t>(t) + static_cast<std::int64_t>(r.time) * r.count) /
                              (static_cast<std::int64_t>(r.count) + 1));
    ++r.count;
    return;
  }
  rttList.push_back(RTTStruct{cmd, t, 1});
}

void NetRTT::CheckDiscardList() {
  if (discardList.empty()) return;
  const std::int64_t now = clock_();
  // remove_if calls this once per sample, so each expired one is recorded once.
  auto expired = [&](const std::shared_ptr<OutputPacket>& sample) {
    if (now - sample->time < kDiscardAfterTicks) return false;
    RecordRTT(sample->CommandID(), kMaxRtt);
    return true;
  };
  discardList.erase(std::remove_if(discardList.begin(), discardList.end(), expired), discardList.end());
}

}  // namespace Brennic::TCP

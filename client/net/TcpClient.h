// The game's one connection to the game server, driven from the main thread. Scripts connect,
// queue commands (bodies optionally AES-encrypted) and disconnect; once per frame TickClient
// delivers what the transport received to the handlers (at most a bounded amount per frame, so
// a flooding server cannot take the whole frame; the rest waits in the bounded receive queue),
// then hands queued packets to the transport. A lost connection is reported only through TcpErrorHandler("Disconnect"); the
// client never reconnects by itself.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/net/Client.h"
#include "client/net/InputPacket.h"
#include "client/net/OutputPacket.h"
#include "engine/core/Delegate.h"

namespace Brennic::TCP {

using TcpOutputDelegate = engine::Delegate<const std::shared_ptr<OutputPacket>&>;
using TcpInputDelegate = engine::Delegate<const std::shared_ptr<InputPacket>&>;
// The text is empty for "connected" and "Disconnect" for "closed".
using TcpEventDelegate = engine::Delegate<const std::string&>;

class TcpClient {
 public:
  TcpOutputDelegate SendTcpHanler;     // after each packet is handed to the transport
  TcpInputDelegate ReceiveTcpHanler;   // each received packet; all subscribers share one object
  TcpEventDelegate TcpErrorHandler;    // the connection closed or failed
  TcpEventDelegate TcpConnectHandler;  // the connection is up

  std::string ip;
  int port = -1;

  // What one TickClient delivers at most: this many events, or events until this many payload
  // bytes have been delivered (a single larger frame still goes through).
  static constexpr std::size_t kDefaultTickMessages = 2000;
  static constexpr std::size_t kDefaultTickBytes = 1u << 20;
  std::size_t tickMessages = kDefaultTickMessages;
  std::size_t tickBytes = kDefaultTickBytes;

  static inline bool IsEncrypt = false;
  static inline std::string EncryptKey;

  static TcpClient& getInstance();

  static void SetEncrypt(bool encrypt, const std::string& key);
  // Drops queued packets and switches encryption off, then starts a new transport connection
  // (a previous transport client is not closed: callers disconnect first).
  void connectWithIP(const std::string& serverIP, int serverPort);
  void connectWithName(const std::string& serverName, int serverPort);
  void disConnect();
  bool isConnected() const;

  static void send(int id);  // a command without body
  // A command with a body, encrypted when IsEncrypt. False (nothing queued) when the key is not
  // 16, 24 or 32 bytes or the body does not fit a packet.
  static bool sendPbf(int id, const Bytes& mes);
  static void send(std::shared_ptr<OutputPacket> pack);
  // AES in ECB mode with PKCS #7 padding; the key is the key text's UTF-8 bytes. None (logged)
  // when the key length is not 16, 24 or 32 bytes.
  static std::optional<Bytes> Encrypt(const Bytes& bytes, const std::string& key);

  void TickClient();
  // Waits up to `milliseconds` until the transport has an event for TickClient (the receive
  // thread wakes the wait, nothing spins); true when one is waiting. A pump that has nothing else
  // to do waits here between ticks.
  bool WaitForMessages(int milliseconds);
  void ParseMessage(const Bytes& bytes);

  // Packets waiting for the transport.
  std::size_t PendingCount() const { return sendQueue.size() - sendHead_; }
  // The transport of the current connection (none before the first connect, after disConnect).
  Client* Transport() const { return client.get(); }

  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

 private:
  // Bytes that grow without being cleared first (a vector zeroes what it grows by).
  class FrameBuffer {
   public:
    std::uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    // Room for `n` more bytes at the end, counted as written.
    std::uint8_t* Grow(std::size_t n) {
      if (capacity_ - size_ < n) Reserve(n);
      std::uint8_t* at = data_.get() + size_;
      size_ += n;
      return at;
    }
    void Append(const std::uint8_t* p, std::size_t n);
    void Release();  // gives the storage back

   private:
    void Reserve(std::size_t n);  // room for n more bytes
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
  };
  // A queued command: a packet object (send(pack)), or, with no packet, a frame sendPbf or
  // send(id) wrote to frames_ at once (with the index it took then). A packet is made of such a
  // frame only for a send handler, which is the only one who could see it.
  struct Queued {
    std::shared_ptr<OutputPacket> pack;
    std::uint32_t at = 0;      // the frame in frames_
    std::uint32_t length = 0;  // 14 + body length; 0 for command id 0 (no frame)
    int index = 0;
    int capacity = 0;  // the packet's capacity, as the packet-building call would give it
    std::uint16_t cmd = 0;
    std::int16_t mark = 0;
  };
  // Frames larger than this are queued as packets.
  static constexpr std::size_t kLargestQueuedFrame = 64u << 10;

  TcpClient() = default;
  ~TcpClient();
  void SendQueued();
  // Queues the frame of a command whose packet would have `capacity` bytes.
  void QueueFrame(int cmdId, std::int16_t mark, const std::uint8_t* body, std::size_t size, int capacity);
  void DropQueued();  // drops every queued command
  // A packet as OutputPacket(cmdId, mark, body, size) builds it, made from a spare when one is kept.
  std::shared_ptr<OutputPacket> MakePacket(int cmdId, std::int16_t mark, const Bytes& body, int size);
  // The packet of a queued frame (for the send handlers), made from a spare when one is kept.
  std::shared_ptr<OutputPacket> PacketOf(const Queued& q);
  // After the send handlers: a packet nobody else holds is kept for reuse.
  void KeepSpare(std::shared_ptr<OutputPacket>& pack);

  std::unique_ptr<Client> client;
  std::uint64_t connection_ = 0;  // counts connects and disconnects
  // Queued commands from sendHead_ on (a vector and a read position: no allocation per command).
  std::vector<Queued> sendQueue;
  std::size_t sendHead_ = 0;
  void PopQueued();
  FrameBuffer frames_;  // the frames of queued commands; emptied once nothing is queued
  // The tick's frames joined (SendQueued) when they are not already in frames_ in order; kept
  // between ticks up to this size.
  static constexpr std::size_t kKeptBatchBytes = 1u << 20;
  FrameBuffer batch_;
  bool batching_ = false;  // batch_ is in use (SendQueued runs)
  // Sent packets nobody else holds, kept (up to a byte budget) for the packets made for the send
  // handlers, so a steady stream of commands allocates no packets.
  static constexpr std::size_t kSparePacketBytes = 1u << 20;
  std::vector<std::shared_ptr<OutputPacket>> spare_;
  // The last received packet when no handler kept it: the next one is parsed into it.
  std::shared_ptr<InputPacket> spareInput_;
  static constexpr std::size_t kKeptInputBytes = 64u << 10;
  void Deliver(const std::uint8_t* payload, std::size_t size);
  std::size_t spareBytes_ = 0;
};

}  // namespace Brennic::TCP

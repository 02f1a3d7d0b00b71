// One connection to the game server, moved by two worker threads: the receive thread connects
// and then reads frames into the receive queue; the send thread writes the frames that Send
// queued. The main thread calls every member; it is never blocked by the network.
//
// Each connect gets its own state (socket, receive queue, send queue, wake-up event,
// "connecting" flag) shared with that connection's threads, so a connection that is ending can
// never take frames or clear flags meant for the next one. The receive thread is detached: it
// joins its send thread and releases the socket when both are done.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/net/Common.h"

namespace Brennic::TCP {

class Client : public Common {
 public:
  Client() = default;
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Connect(const std::string& ip, int port) { Connect(false, ip, port); }
  // Starts a connection attempt and returns at once; the outcome arrives as queued events.
  // Does nothing while an attempt runs or while connected. With ipv6 the IPv6 addresses of a
  // name are tried first.
  void Connect(bool ipv6, const std::string& ip, int port);
  // Queues one complete frame (length field included) for the send thread; false when not
  // connected or too big.
  bool Send(Bytes data);
  // The same without waking the send thread: the frame waits for Flush (or a later Send).
  bool Queue(Bytes data);
  // Whether a frame of this size can be queued now (logged as Send logs when not).
  bool Accepts(std::size_t frameSize) const;
  // Queues frames already joined, each of which Accepts took, to wait for Flush.
  void QueueFrames(Bytes frames);
  // Frames already joined, each of which Accepts took: written at once from this thread when
  // nothing is queued before them and the socket takes them without waiting (no copy, no
  // hand-over); whatever it does not take is copied to the send thread. The caller keeps (and may
  // reuse) its buffer.
  void SendFrames(const std::uint8_t* frames, std::size_t size);
  // Writes the queued frames now from this thread, as far as the socket takes them without
  // waiting, in one write; what it does not take (or everything, while the send thread is
  // writing) goes to the send thread. The frames keep their order.
  void Flush();
  // Waits up to `milliseconds` for an event to read with GetNextMessage (the receive thread wakes
  // the wait); true when one is waiting.
  bool WaitForMessage(int milliseconds);
  // Closes the connection or stops the attempt; frames not yet written are dropped.
  void Disconnect();
  bool GetNextMessage(Message& message);

  bool Connected() const;
  bool Connecting() const;

 private:
  struct Connection;
  static void ReceiveThreadFunction(std::shared_ptr<Connection> c, std::string ip, int port);

  std::shared_ptr<Connection> client;
};

}  // namespace Brennic::TCP

// Framing and the two worker loops of the transport. A frame on the wire is a 4-byte
// little-endian length followed by that many bytes; the receive side hands over those bytes
// (the "payload"), the send side writes frames exactly as built (length field included).
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/net/Message.h"
#include "client/net/NetworkStream.h"
#include "client/net/ReceiveQueue.h"
#include "client/net/SafeQueue.h"
#include "client/net/TcpSocket.h"
#include "client/net/WakeEvent.h"

namespace Brennic::TCP {

class Common {
 public:
  // Receive-queue length above which the receive thread warns (at most every 10 seconds).
  static inline int messageQueueSizeWarning = 100000;

  bool NoDelay = true;
  int MaxMessageSize = 65536;  // largest frame sent and largest length field accepted
  int SendTimeout = 5000;      // milliseconds
  // Bytes of received frames the receive queue holds before the receive thread stops reading
  // (the server is then slowed down by TCP); taken at each connect.
  static constexpr std::size_t kDefaultReceiveQueueBytes = 8u << 20;
  std::size_t ReceiveQueueBytes = kDefaultReceiveQueueBytes;

  // Main thread.
  std::size_t ReceiveQueueCount() const { return receiveQueue ? receiveQueue->Count() : 0; }
  std::size_t ReceiveQueueBytesHeld() const { return receiveQueue ? receiveQueue->Bytes() : 0; }
  // The receive queue of the current connection (none before the first connect), for a consumer
  // that drains it in place (ReceiveQueue::Drain) and holds it while its handlers may disconnect.
  const std::shared_ptr<ReceiveQueue>& Incoming() const { return receiveQueue; }

  // Receive thread: queues Connected, then one Data per frame until the stream ends or fails,
  // then closes the socket and queues Disconnected. Before each frame it waits for room in the
  // queue's byte budget.
  static void ReceiveLoop(int connectionId, TcpSocket& client, ReceiveQueue& receiveQueue, int MaxMessageSize);
  // Send thread: writes every batch of queued frames with one stream write until the socket
  // closes, a write fails or the event is interrupted; closes the socket at the end. With a
  // writeLock it holds that lock from taking a batch until the batch is written, so another
  // thread that holds it (Client::Flush) knows no taken frame is still unwritten.
  static void SendLoop(int connectionId, TcpSocket& client, SafeQueue<Bytes>& sendQueue, WakeEvent& sendPending,
                       std::mutex* writeLock = nullptr);
  // Main thread, for a pump with nothing else to do: waits up to `milliseconds` for a message
  // (true when one is waiting). While the receive thread waits for the socket this thread
  // receives in its place, so a reply wakes it directly instead of through the receive thread.
  static bool ReadWhileWaiting(TcpSocket& client, ReceiveQueue& queue, int MaxMessageSize, int milliseconds);
  // One frame into `content`. False when the stream ends, fails or the length field is refused;
  // `error` then says why when the cause was the length field.
  static bool ReadMessageBlocking(NetworkStream& stream, int MaxMessageSize, Bytes& content,
                                  std::string* error = nullptr);
  static bool SendMessagesBlocking(NetworkStream& stream, const std::vector<Bytes>& messages);

  // Worker threads of every connection still running (process-wide).
  static int ActiveWorkerThreads() { return activeWorkers_.load(std::memory_order_acquire); }

 protected:
  std::shared_ptr<ReceiveQueue> receiveQueue;

  static inline std::atomic<int> activeWorkers_{0};
};

}  // namespace Brennic::TCP

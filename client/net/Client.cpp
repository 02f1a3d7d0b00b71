#include "client/net/Client.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "client/base/Logger.h"

namespace Brennic::TCP {

struct Client::Connection {
  TcpSocket socket;
  std::shared_ptr<ReceiveQueue> receiveQueue;
  SafeQueue<Bytes> sendQueue;
  WakeEvent sendPending;
  std::mutex writeLock;  // held by whoever writes to the socket (the send thread or Flush)
  Bytes flushBuffer;     // Flush's frames joined; main thread only
  std::atomic<bool> connecting{true};
  bool ipv6 = false;
  bool noDelay = true;
  int sendTimeout = 5000;
  int maxMessageSize = 65536;
};

namespace {
// Counts a worker thread from its start to its very last statement.
struct WorkerScope {
  std::atomic<int>& n;
  explicit WorkerScope(std::atomic<int>& counter) : n(counter) {}
  ~WorkerScope() { n.fetch_sub(1, std::memory_order_acq_rel); }
};
}  // namespace

Client::~Client() { Disconnect(); }

bool Client::Connected() const { return client && client->socket.Connected(); }

bool Client::Connecting() const { return client && client->connecting.load(std::memory_order_seq_cst); }

void Client::Connect(bool ipv6, const std::string& ip, int port) {
  if (Connecting()) return;
  if (Connected()) return;
  auto c = std::make_shared<Connection>();
  c->ipv6 = ipv6;
  c->noDelay = NoDelay;
  c->sendTimeout = SendTimeout;
  c->maxMessageSize = MaxMessageSize;
  c->receiveQueue = std::make_shared<ReceiveQueue>(ReceiveQueueBytes);
  receiveQueue = c->receiveQueue;
  client = c;
  activeWorkers_.fetch_add(1, std::memory_order_acq_rel);
  try {
    std::thread(ReceiveThreadFunction, std::move(c), ip, port).detach();
  } catch (const std::exception& e) {
    activeWorkers_.fetch_sub(1, std::memory_order_acq_rel);
    client->connecting.store(false, std::memory_order_seq_cst);
    client.reset();
    Logger::Error(std::string("Client.Connect: could not start the receive thread: ") + e.what());
  }
}

void Client::ReceiveThreadFunction(std::shared_ptr<Connection> c, std::string ip, int port) {
  WorkerScope scope(activeWorkers_);
  std::thread sendThread;
  bool ended = false;  // a Disconnected has been or will be queued for this attempt
  try {
    std::string error;
    bool ok = c->socket.Connect(ip, port, c->ipv6, error);
    c->connecting.store(false, std::memory_order_seq_cst);
    if (ok) ok = c->socket.SetNoDelay(c->noDelay, error) && c->socket.SetSendTimeout(c->sendTimeout, error);
    if (!ok) {
      // A Disconnect during the attempt ends it silently: nobody waits for its events.
      ended = true;
      if (!c->socket.Closed()) {
        Logger::Log("Client Recv: failed to connect to ip=" + ip + " port=" + std::to_string(port) +
                    " reason=" + error);
        std::lock_guard<std::mutex> role(c->receiveQueue->ProducerRole());
        c->receiveQueue->Enqueue(Message(0, EventType::Disconnected));
      }
    } else {
      activeWorkers_.fetch_add(1, std::memory_order_acq_rel);
      try {
        sendThread = std::thread([c] {
          WorkerScope sendScope(activeWorkers_);
          SendLoop(0, c->socket, c->sendQueue, c->sendPending, &c->writeLock);
        });
      } catch (...) {
        activeWorkers_.fetch_sub(1, std::memory_order_acq_rel);
        throw;
      }
      ended = true;
      ReceiveLoop(0, c->socket, *c->receiveQueue, c->maxMessageSize);
    }
  } catch (const std::exception& e) {
    Logger::Error(std::string("Client Recv Exception: ") + e.what());
    // Without this the owner would never learn that the attempt is over.
    if (!ended && !c->socket.Closed()) {
      std::lock_guard<std::mutex> role(c->receiveQueue->ProducerRole());
      c->receiveQueue->Enqueue(Message(0, EventType::Disconnected));
    }
  }
  c->sendPending.Interrupt();
  c->connecting.store(false, std::memory_order_seq_cst);
  c->socket.Close();
  if (sendThread.joinable()) sendThread.join();
}

bool Client::Send(Bytes data) {
  if (!Queue(std::move(data))) return false;
  client->sendPending.Set();
  return true;
}

void Client::Flush() {
  if (!Connected()) return;
  Connection& c = *client;
  std::unique_lock<std::mutex> lock(c.writeLock, std::try_to_lock);
  std::vector<Bytes> frames;
  if (!lock || !c.sendQueue.TryDequeueAll(frames)) {
    if (!lock) c.sendPending.Set();  // the send thread is writing: it takes these next
    return;
  }
  // Nothing is queued behind these (only this thread queues) and the send thread holds no taken
  // frame (it takes and writes under the lock): the rest, if any, goes back in order.
  std::size_t total = 0;
  for (const auto& f : frames) total += f.size();
  const std::uint8_t* data = frames.front().data();
  if (frames.size() > 1) {
    c.flushBuffer.resize(total);
    std::size_t at = 0;
    for (const auto& f : frames) {
      if (!f.empty()) std::memcpy(c.flushBuffer.data() + at, f.data(), f.size());
      at += f.size();
    }
    data = c.flushBuffer.data();
  }
  const std::size_t written = c.socket.GetStream().TryWrite(data, total);
  if (written == total) return;
  c.sendQueue.Enqueue(Bytes(data + written, data + total));
  c.sendPending.Set();
}

void Client::SendFrames(const std::uint8_t* frames, std::size_t size) {
  if (size == 0 || !Connected()) return;
  Connection& c = *client;
  std::unique_lock<std::mutex> lock(c.writeLock, std::try_to_lock);
  // With the lock and an empty queue no frame is ahead of these: the send thread takes and writes
  // under the lock, and only this thread queues.
  if (lock && c.sendQueue.Count() == 0) {
    const std::size_t written = c.socket.GetStream().TryWrite(frames, size);
    if (written == size) return;
    frames += written;
    size -= written;
  }
  c.sendQueue.Enqueue(Bytes(frames, frames + size));
  c.sendPending.Set();  // the socket is full or the send thread has frames ahead: it writes these
}

bool Client::WaitForMessage(int milliseconds) {
  if (!receiveQueue) return false;
  if (client && client->receiveQueue == receiveQueue && client->socket.Connected())
    return ReadWhileWaiting(client->socket, *receiveQueue, client->maxMessageSize, milliseconds);
  return receiveQueue->WaitForMessage(std::chrono::milliseconds(milliseconds));
}

bool Client::Accepts(std::size_t frameSize) const {
  if (!Connected()) {
    Logger::Warning("Client.Send: not connected!");
    return false;
  }
  if (frameSize > static_cast<std::size_t>(MaxMessageSize)) {
    Logger::Error("Client.Send: message too big: " + std::to_string(frameSize) +
                  ". Limit: " + std::to_string(MaxMessageSize));
    return false;
  }
  return true;
}

bool Client::Queue(Bytes data) {
  if (!Accepts(data.size())) return false;
  client->sendQueue.Enqueue(std::move(data));
  return true;
}

void Client::QueueFrames(Bytes frames) {
  if (Connected() && !frames.empty()) client->sendQueue.Enqueue(std::move(frames));
}

void Client::Disconnect() {
  if (!Connecting() && !Connected()) return;
  client->socket.Close();
  client->receiveQueue->Close();  // a receive thread waiting for room ends now
  client->sendPending.Interrupt();
  client->connecting.store(false, std::memory_order_seq_cst);
  client->sendQueue.Clear();
  client.reset();
}

bool Client::GetNextMessage(Message& message) { return receiveQueue && receiveQueue->TryDequeue(message); }

}  // namespace Brennic::TCP

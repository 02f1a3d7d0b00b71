#include "client/net/Common.h"

#include <chrono>
#include <cstring>

#include "client/base/Logger.h"

namespace Brennic::TCP {

namespace {
thread_local Bytes header;   // length fields, per receive thread
thread_local Bytes payload;  // send buffer, per send thread; only grows
}  // namespace

void Common::ReceiveLoop(int connectionId, TcpSocket& client, ReceiveQueue& receiveQueue, int MaxMessageSize) {
  struct AtEnd {
    TcpSocket& client;
    ReceiveQueue& queue;
    int id;
    ~AtEnd() {
      client.Close();
      queue.Enqueue(Message(id, EventType::Disconnected));
    }
  } atEnd{client, receiveQueue, connectionId};

  NetworkStream& stream = client.GetStream();
  auto lastWarning = std::chrono::steady_clock::now();
  receiveQueue.Enqueue(Message(connectionId, EventType::Connected));
  std::string reason;
  // Each receive lands in the queue's own buffer; every frame it completes is queued from there,
  // and the burst is published with one wake-up (at most kFramesPerWake frames per wake-up, so a
  // long burst reaches the main thread early).
  constexpr int kFramesPerWake = 256;
  int unwoken = 0;
  auto publish = [&] {
    receiveQueue.Wake();
    unwoken = 0;
    const std::size_t count = receiveQueue.Count();
    if (count > static_cast<std::size_t>(messageQueueSizeWarning)) {
      auto now = std::chrono::steady_clock::now();
      if (now - lastWarning > std::chrono::seconds(10)) {
        Logger::Warning("ReceiveLoop: messageQueue is getting big(" + std::to_string(count) +
                        "), try calling GetNextMessage more often. You can call it more than once per frame!");
        lastWarning = now;
      }
    }
  };
  auto roomOrClosed = [&] {
    if (unwoken > 0 && receiveQueue.Bytes() + receiveQueue.StagedBytes() >= receiveQueue.maxBytes())
      publish();  // about to wait for room: the main thread must see what is queued
    receiveQueue.WaitForRoom();
    return !client.Closed();
  };
  for (;;) {
    std::size_t need = 4;  // bytes the next frame needs in one block
    bool end = false;
    for (;;) {
      std::size_t n = 0;
      const std::uint8_t* p = receiveQueue.Pending(n);
      if (n < 4) break;
      const std::int32_t size = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
      if (size > MaxMessageSize) {
        Logger::Error("ReadMessageBlocking: possible allocation attack with a header of: " + std::to_string(size) +
                      " bytes.");
        end = true;
        break;
      }
      if (size < 0) {
        reason = "negative message size " + std::to_string(size);
        end = true;
        break;
      }
      need = 4 + static_cast<std::size_t>(size);
      if (n < need) break;
      if (!roomOrClosed()) {
        end = true;
        break;
      }
      receiveQueue.StageFrame(connectionId, 4, static_cast<std::size_t>(size));
      need = 4;
      if (++unwoken >= kFramesPerWake) publish();
    }
    if (unwoken > 0) publish();  // before a receive that may block
    if (end || !roomOrClosed()) break;
    std::size_t space = 0;
    std::uint8_t* at = receiveQueue.ReceiveSpace(need, space);
    const int got = stream.Receive(at, space);
    if (got <= 0) break;
    receiveQueue.Received(static_cast<std::size_t>(got));
  }
  if (!reason.empty())
    Logger::Log("ReceiveLoop: finished receive function for connectionId=" + std::to_string(connectionId) +
                " reason: " + reason);
}

bool Common::ReadMessageBlocking(NetworkStream& stream, int MaxMessageSize, Bytes& content, std::string* error) {
  content.clear();
  if (header.size() != 4) header.assign(4, 0);
  if (!NetworkStreamExtensions::ReadExactly(stream, header.data(), 4)) return false;
  const std::int32_t size = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(header[0]) | (static_cast<std::uint32_t>(header[1]) << 8) |
      (static_cast<std::uint32_t>(header[2]) << 16) | (static_cast<std::uint32_t>(header[3]) << 24));
  if (size > MaxMessageSize) {
    Logger::Error("ReadMessageBlocking: possible allocation attack with a header of: " + std::to_string(size) +
                  " bytes.");
    return false;
  }
  if (size < 0) {
    if (error) *error = "negative message size " + std::to_string(size);
    return false;
  }
  content.resize(static_cast<std::size_t>(size));
  return NetworkStreamExtensions::ReadExactly(stream, content.data(), size);
}

bool Common::SendMessagesBlocking(NetworkStream& stream, const std::vector<Bytes>& messages) {
  std::size_t total = 0;
  for (const auto& m : messages) total += m.size();
  if (payload.size() < total) payload = Bytes(total);
  std::size_t at = 0;
  for (const auto& m : messages) {
    if (!m.empty()) std::memcpy(payload.data() + at, m.data(), m.size());
    at += m.size();
  }
  std::string error;
  if (!stream.Write(payload.data(), total, error)) {
    Logger::Log("Send: stream.Write exception: " + error);
    return false;
  }
  return true;
}

void Common::SendLoop(int connectionId, TcpSocket& client, SafeQueue<Bytes>& sendQueue, WakeEvent& sendPending,
                      std::mutex* writeLock) {
  try {
    NetworkStream& stream = client.GetStream();
    std::vector<Bytes> frames;
    while (client.Connected()) {
      // Reset before draining: a Send racing with the drain either lands in it or sets the event
      // again, so no frame waits for a later Send.
      sendPending.Reset();
      bool failed;
      {
        std::unique_lock<std::mutex> lock;
        if (writeLock) lock = std::unique_lock<std::mutex>(*writeLock);
        failed = sendQueue.TryDequeueAll(frames) && !SendMessagesBlocking(stream, frames);
      }
      if (failed) break;
      if (!sendPending.Wait()) break;
    }
  } catch (const std::exception& e) {
    Logger::Log("SendLoop Exception: connectionId=" + std::to_string(connectionId) + " reason: " + e.what());
  }
  client.Close();
}

}  // namespace Brennic::TCP

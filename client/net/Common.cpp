#include "client/net/Common.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "client/base/Logger.h"

namespace Brennic::TCP {

namespace {
thread_local Bytes header;   // length fields, per receive thread
thread_local Bytes payload;  // send buffer, per send thread; only grows

enum class Staged { NeedBytes, NoRoom, End };

// With the producer role: stages every complete frame pending in the queue's block. `room()`
// says whether one more may be staged now (it may wait for room); `onStaged()` follows each.
// NeedBytes: what is pending is not a whole frame (`need`: the bytes the next frame takes).
// NoRoom: room() said no. End: a length field ends the connection (`reason` set, or logged,
// when given; nothing is staged or taken then, so the receive thread finds it again).
template <class Room, class OnStaged>
Staged StageFrames(ReceiveQueue& q, int connectionId, int maxMessageSize, std::size_t& need, std::string* reason,
                   Room room, OnStaged onStaged) {
  for (;;) {
    need = 4;
    std::size_t n = 0;
    const std::uint8_t* p = q.Pending(n);
    if (n < 4) return Staged::NeedBytes;
    const std::int32_t size = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    if (size > maxMessageSize) {
      if (reason)
        Logger::Error("ReadMessageBlocking: possible allocation attack with a header of: " + std::to_string(size) +
                      " bytes.");
      return Staged::End;
    }
    if (size < 0) {
      if (reason) *reason = "negative message size " + std::to_string(size);
      return Staged::End;
    }
    need = 4 + static_cast<std::size_t>(size);
    if (n < need) return Staged::NeedBytes;
    if (!room()) return Staged::NoRoom;
    q.StageFrame(connectionId, 4, static_cast<std::size_t>(size));
    onStaged();
  }
}
}  // namespace

void Common::ReceiveLoop(int connectionId, TcpSocket& client, ReceiveQueue& receiveQueue, int MaxMessageSize) {
  // The producer role is this thread's except while it waits for the socket (a waiting pump may
  // receive then, see ReadWhileWaiting).
  std::unique_lock<std::mutex> role(receiveQueue.ProducerRole());
  struct AtEnd {
    TcpSocket& client;
    ReceiveQueue& queue;
    std::unique_lock<std::mutex>& role;
    int id;
    ~AtEnd() {
      client.Close();
      if (!role.owns_lock()) role.lock();
      queue.SetReading(false);
      queue.Enqueue(Message(id, EventType::Disconnected));
    }
  } atEnd{client, receiveQueue, role, connectionId};

  NetworkStream& stream = client.GetStream();
  auto lastWarning = std::chrono::steady_clock::now();
  receiveQueue.Enqueue(Message(connectionId, EventType::Connected));
  receiveQueue.Watch(stream.Fd());
  receiveQueue.SetReading(true);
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
  auto staged = [&] {
    if (++unwoken >= kFramesPerWake) publish();
  };
  for (;;) {
    std::size_t need = 4;
    const Staged result = StageFrames(receiveQueue, connectionId, MaxMessageSize, need, &reason, roomOrClosed, staged);
    if (unwoken > 0) publish();  // before a receive that may wait
    if (result != Staged::NeedBytes || !roomOrClosed()) break;
    std::size_t space = 0;
    std::uint8_t* at = receiveQueue.ReceiveSpace(need, space);
    const int got = stream.Receive(at, space, nullptr, true);
    if (got > 0) {
      receiveQueue.Received(static_cast<std::size_t>(got));
      continue;
    }
    if (got != NetworkStream::kWouldBlock) break;
    // Nothing to read: wait for the socket without the role, so that a pump waiting for a
    // message meanwhile receives itself, woken by the socket rather than by this thread.
    role.unlock();
    std::size_t buffered = 0;
    stream.Buffered(buffered);
    const int ready = buffered > 0 ? ReceiveQueue::kSocketReady : receiveQueue.WaitReady(-1);
    if (!role.try_lock()) {
      // A waiting pump holds the role. What woke this thread may be the bytes it waits for
      // (each arrival wakes only one of the two): wake it, and go on once it hands back.
      receiveQueue.Resume();
      role.lock();
    }
    if (ready < 0) break;
    if (ready & ReceiveQueue::kResumed) receiveQueue.TakeResume();
  }
  if (!reason.empty())
    Logger::Log("ReceiveLoop: finished receive function for connectionId=" + std::to_string(connectionId) +
                " reason: " + reason);
}

bool Common::ReadWhileWaiting(TcpSocket& client, ReceiveQueue& queue, int MaxMessageSize, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  if (queue.Count() > 0) return true;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  auto left = [&] {
    return std::max<long long>(
        0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
  };
  std::unique_lock<std::mutex> role(queue.ProducerRole(), std::try_to_lock);
  if (role && queue.Reading() && !client.Closed()) {
    // The receive thread waits for the socket: receive in its place. Frames are staged and
    // published as it does; anything that ends the connection is left to it.
    NetworkStream& stream = client.GetStream();
    bool handBack = false;  // the receive thread must look at what is pending
    for (;;) {
      std::size_t need = 4, staged = 0;
      const Staged result = StageFrames(
          queue, 0, MaxMessageSize, need, nullptr,
          [&] { return queue.Bytes() + queue.StagedBytes() < queue.maxBytes(); }, [&] { ++staged; });
      if (staged > 0) queue.Wake();
      if (result != Staged::NeedBytes) handBack = true;
      if (handBack || staged > 0) break;
      // Wait first: the reply to what was just sent is rarely there yet, and a receive that
      // finds nothing would cost a system call for nothing. (Having begun to wait after the
      // receive thread, this thread is the one an arrival wakes.)
      std::size_t buffered = 0;
      stream.Buffered(buffered);
      const int ready = buffered > 0 ? ReceiveQueue::kSocketReady
                                     : queue.WaitReady(static_cast<int>(std::min<long long>(left(), 1 << 30)));
      if (ready == 0) break;  // time is up
      if (ready < 0) {
        handBack = true;
        break;
      }
      // The receive thread's wake-up: it took an event of the socket meant for this thread and
      // waits for the role to read on (to where it would block); or the end behind the bytes,
      // announced by this event alone, which the receive thread reports. Either way this thread
      // receives once more and leaves the rest to the receive thread.
      if (ready & ReceiveQueue::kResumed) queue.TakeResume();
      if (ready & (ReceiveQueue::kResumed | ReceiveQueue::kSocketEnded)) handBack = true;
      std::size_t space = 0;
      std::uint8_t* at = queue.ReceiveSpace(need, space);
      const int got = stream.Receive(at, space, nullptr, true);
      if (got > 0) {
        queue.Received(static_cast<std::size_t>(got));
        // A full buffer may have left bytes in the socket, which no new arrival would announce:
        // the receive thread reads them.
        if (static_cast<std::size_t>(got) == space) handBack = true;
        continue;
      }
      if (got != NetworkStream::kWouldBlock) {
        handBack = true;  // the end of the stream or a failure: the receive thread reports it
        break;
      }
      if (handBack) break;
    }
    role.unlock();
    if (handBack) queue.Resume();
    if (queue.Count() > 0) return true;
  } else if (role) {
    role.unlock();
  }
  return queue.WaitForMessage(std::chrono::milliseconds(left()));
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

// A small game server of our own that speaks the client's frames: a 4-byte little-endian
// length, then the 10-byte head (command id, index id, mark code, error code) and the body.
// Every request is answered with its own command id and index id. What else it does is chosen
// per run (Options): the sample game's log-in and heartbeat answers (SampleGame.h), echo bodies, answer late, answer several times or only every Nth request,
// close after N frames, send a raw length field, drop the connection in the middle of a frame.
// It listens on loopback only and stops by itself after a bounded time.
// Used in-process by the tests and the benchmarks, and as the `gameserver` tool.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace gameserver {

struct Options {
  std::string host = "127.0.0.1";  // 127.0.0.1, ::1 or localhost (other addresses are refused)
  int port = 0;                    // 0: pick a free port
  double maxSeconds = 30;          // Run returns after this long
  bool echo = false;               // answers carry the request's body (else an empty body)
  std::int16_t errorCode = 0;      // error code of every answer
  int delayMs = 0;                 // each answer is written this late
  int burst = 1;                   // answers per answered request
  int answerEvery = 1;             // answer only every Nth request of a connection
  int closeAfter = 0;              // close a connection after this many requests (0: never)
  // Sent right after accepting: this length field, then (when positive) that many bytes, a
  // head of command 1 and index 1 first when there is room for one. 5 gives a payload shorter
  // than the head; 0, 65536, 65537 and negative values probe the client's limits.
  std::optional<std::int32_t> sendLength;
  bool dropMid = false;  // the first request gets half an answer, then the connection drops
  // Log-in (1001) and heartbeat (1002) get the sample game's answers (their own error codes and
  // bodies); other commands are answered as the options above say.
  bool sample = false;
};

// Parses tool arguments (see Usage()); false with `error` on an unknown or malformed one.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error);
const char* Usage();

class Server {
 public:
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens, then accepts on a thread of its own. False with `error` when the host is
  // not a loopback address or the port cannot be bound.
  bool Start(std::string& error);
  int Port() const { return port_; }
  // Blocks until Stop or until maxSeconds have passed since Start.
  void Run();
  // Closes the listener and every connection and joins all threads. Idempotent.
  void Stop();

  int ConnectionsAccepted() const { return accepted_.load(); }
  std::int64_t FramesReceived() const { return frames_.load(); }

 private:
  void AcceptLoop();
  void Serve(int fd);
  void Release(int fd);

  Options options_;
  int listenFd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex stopMu_;  // serializes Stop
  bool stopped_ = false;
  std::mutex doneMu_;
  std::condition_variable doneCv_;
  bool acceptDone_ = true;  // until Start launches the accept thread
  std::mutex mu_;
  std::set<int> open_;  // accepted sockets still in use
  std::vector<std::thread> connections_;
  std::atomic<int> accepted_{0};
  std::atomic<std::int64_t> frames_{0};
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace gameserver

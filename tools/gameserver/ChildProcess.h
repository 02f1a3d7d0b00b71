// Runs the gameserver tool as a child process for tests: starts it, reads the port from the
// first line it prints, and kills it (by its pid) if it has not ended when the object goes.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

class ChildServer {
 public:
  ChildServer() = default;
  ~ChildServer();
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  // Starts `program` with `args`; false with `error` when it cannot start or prints no port
  // within `timeout`.
  bool Start(const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds timeout,
             std::string& error);
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // Waits up to `timeout` for the process to end by itself; its exit status, or none.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
};

}  // namespace gameserver

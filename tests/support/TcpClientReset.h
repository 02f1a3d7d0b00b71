// The game-server connection left as the next test expects it: disconnected, no handlers, and its
// worker threads ended (waited for, ten seconds at most), so that none of them outlives the test.
#pragma once
#include <chrono>
#include <thread>

#include "client/net/Common.h"
#include "client/net/TcpClient.h"

namespace testsupport {

inline void ResetTcpClient() {
  Brennic::TCP::TcpClient& tcp = Brennic::TCP::TcpClient::getInstance();
  tcp.disConnect();
  tcp.ReceiveTcpHanler.Clear();
  tcp.TcpErrorHandler.Clear();
  tcp.TcpConnectHandler.Clear();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Brennic::TCP::Common::ActiveWorkerThreads() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace testsupport

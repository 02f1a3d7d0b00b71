// bundlekit_kill_child URL DATA_DIR: brings DATA_DIR up to the server's version and downloads
// every group, printing a line each frame, so the kill test can pick a moment to kill it. Exit status 0 when everything is installed, 3 when a file failed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bundlekit/Library.h"
#include "engine/core/Player.h"

namespace {

template <class F>
bool Pump(F done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine::Player::RunFrame();
    std::printf("frame\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto& lib = bundlekit::Library::Get();
  bundlekit::Settings s;
  s.downloadUrl = argv[1];
  s.dataPath = argv[2];
  s.logging = false;
  lib.Configure(s);
  std::printf("start\n");
  std::fflush(stdout);
  auto check = lib.CheckVersion();
  if (!Pump([&] { return check->isDone(); }) || !check->ok()) return 3;
  if (check->bytesToDownload() > 0) {
    auto lists = check->StartTransfer();
    if (!Pump([&] { return lists->isDone(); }) || lists->status() != bundlekit::TransferStatus::Success) return 3;
  }
  std::printf("version %lld\n", static_cast<long long>(lib.version()));
  std::fflush(stdout);
  std::vector<std::string> groups = lib.content().Groups();
  auto t = lib.Download(lib.MeasureGroups(groups));
  if (!Pump([&] { return t->isDone(); })) return 4;
  return t->status() == bundlekit::TransferStatus::Success ? 0 : 3;
}

// gameserver: the framed-protocol server for the sample game and the tests. Prints the port it
// listens on as the first line of standard output and exits after --max-seconds.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gameserver/GameServer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(gameserver::Usage(), stdout);
      return 0;
    }
  }
  gameserver::Options options;
  std::string error;
  if (!gameserver::ParseArgs(args, options, error)) {
    std::fprintf(stderr, "gameserver: %s\n%s", error.c_str(), gameserver::Usage());
    return 2;
  }
  gameserver::Server server(options);
  if (!server.Start(error)) {
    std::fprintf(stderr, "gameserver: %s\n", error.c_str());
    return 1;
  }
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  server.Run();
  return 0;
}

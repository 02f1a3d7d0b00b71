// Child processes for tests (servers, the player) tied to the test that starts them: the system
// kills a child when the thread that started it ends, so a test process that dies (a time-out, a
// crash) leaves nothing running behind it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Starts args[0] (a path) with the arguments; its stdout and stderr go to `output` when it is a
// file descriptor (>= 0). The child's pid, or -1 when it could not be started.
pid_t SpawnTiedToTest(const std::vector<std::string>& args, int output = -1);

// The first executable `name` on PATH (then /usr/sbin and /usr/local/sbin), or "".
std::string FindProgram(const std::string& name);

}  // namespace testsupport

// The player's Lua console (--console): lines read on standard input run in the script state on
// the main thread between frames, as the standalone interpreter runs them: an expression prints
// its values, a statement runs, an incomplete chunk waits for the next line (prompt ">>"), an
// error prints "error: ..." and the console goes on. Lines that come before the scripts run wait
// for them. Standard input ending ends the console only.
#pragma once
#include <string>

namespace PlayerConsole {
// Starts the reader thread.
void Start();
// Runs one line (the main thread; tests call it directly); what it prints is returned too.
std::string Feed(const std::string& line);
}  // namespace PlayerConsole

// The sample game's answers: log-in (1001), heartbeat (1002) and a slots spin (1003), their bodies read and written on
// the protocol-buffer wire format by hand (messages of sample/proto/sample.proto), so the server
// needs no schema at run time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gameserver::sample {

constexpr std::uint16_t kLogin = 1001;
constexpr std::uint16_t kHeartbeat = 1002;
constexpr std::uint16_t kSpin = 1003;

// Error codes in the answer's head (LoginResp.code carries the same value).
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kNoAccount = 1;  // a log-in without an account name
constexpr std::int16_t kMalformed = 2;  // a body that is not the command's message
constexpr std::int16_t kBadBet = 3;     // a spin without a positive bet

struct Reply {
  std::int16_t errorCode = kOk;
  std::vector<std::uint8_t> body;
};

// The answer to a sample command, or nothing for any other command. `nowMs` is the server time
// (milliseconds since the Unix epoch) written into the answer.
std::optional<Reply> Answer(std::uint16_t cmd, const std::uint8_t* body, std::size_t size, std::int64_t nowMs);

// The slots symbols a spin lands on (SpinResp.symbols: reel after reel, each bottom row first).
inline constexpr const char* kSlotsSymbols[] = {"Cherry", "Bell", "Seven", "Bar", "Lemon"};
constexpr int kSlotsReels = 3, kSlotsRows = 3;
// The nine symbols of the spin drawn from `seed`, and what the bet wins on them (three alike in
// the middle row: ten times the bet; in any row: twice).
std::vector<std::string> SpinSymbols(std::uint64_t seed);
std::int64_t SpinWin(const std::vector<std::string>& symbols, std::int64_t bet);

// The uid a log-in with this account gets: stable across runs, 100000..999999.
std::int64_t UidFor(const std::string& account);

}  // namespace gameserver::sample

// The sample game's answers: log-in (1001) and heartbeat (1002), their bodies read and written on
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

// Error codes in the answer's head (LoginResp.code carries the same value).
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kNoAccount = 1;  // a log-in without an account name
constexpr std::int16_t kMalformed = 2;  // a body that is not the command's message

struct Reply {
  std::int16_t errorCode = kOk;
  std::vector<std::uint8_t> body;
};

// The answer to a sample command, or nothing for any other command. `nowMs` is the server time
// (milliseconds since the Unix epoch) written into the answer.
std::optional<Reply> Answer(std::uint16_t cmd, const std::uint8_t* body, std::size_t size, std::int64_t nowMs);

// The uid a log-in with this account gets: stable across runs, 100000..999999.
std::int64_t UidFor(const std::string& account);

}  // namespace gameserver::sample

/*
 * Answers three commands of a game by reading the request body as protocol-buffer fields and
 * writing the reply the same way. Answer picks the handler by command id; the handler runs a
 * Reader over the body, keeps the one field it needs through a callback, and builds its Reply with
 * the Put functions. A body that cannot be parsed gives kMalformed with an empty reply body.
 * Nothing is kept between calls, so a reply depends only on the command, the body and the time
 * passed in.
 */
#include "tools/gameserver/SampleGame.h"

namespace gameserver::sample {

namespace {

constexpr int kVarint = 0, kFixed64 = 1, kLen = 2, kFixed32 = 5;

// Writes seven bits at a time, lowest first, with the high bit set on every byte but the last: 300
// becomes 0xAC 0x02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

void PutTag(std::vector<std::uint8_t>& out, int field, int wire) {
  PutVarint(out, static_cast<std::uint64_t>(field) << 3 | static_cast<std::uint64_t>(wire));
}

// proto3: fields holding their default are left out.
void PutInt(std::vector<std::uint8_t>& out, int field, std::int64_t v) {
  if (v == 0) return;
  PutTag(out, field, kVarint);
  // A negative value becomes a large unsigned one here and takes the full ten bytes.
  PutVarint(out, static_cast<std::uint64_t>(v));
}

void PutString(std::vector<std::uint8_t>& out, int field, const std::string& s) {
  if (s.empty()) return;
  PutTag(out, field, kLen);
  PutVarint(out, s.size());
  out.insert(out.end(), s.begin(), s.end());
}

// Reads a message's fields; false for anything malformed (truncated, bad wire type, field 0).
class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}

  // Leaves p_ just past the number on success. In a tenth byte only the lowest bit still fits into
  // v; the rest is shifted out.
  bool Varint(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (p_ == end_) return false;
      const std::uint8_t b = *p_++;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;  // more than 10 bytes
  }

  // Calls onVarint(field, value) and onBytes(field, text) for each field; skips fixed values.
  template <class OnVarint, class OnBytes>
  bool Each(OnVarint onVarint, OnBytes onBytes) {
    while (p_ != end_) {
      std::uint64_t tag = 0;
      if (!Varint(tag)) return false;
      const auto field = static_cast<int>(tag >> 3);
      if (field == 0) return false;
      switch (static_cast<int>(tag & 7)) {
        case kVarint: {
          std::uint64_t v = 0;
          if (!Varint(v)) return false;
          onVarint(field, v);
          break;
        }
        case kFixed64:
          if (end_ - p_ < 8) return false;
          p_ += 8;
          break;
        case kFixed32:
          if (end_ - p_ < 4) return false;
          p_ += 4;
          break;
        case kLen: {
          std::uint64_t n = 0;
          // Comparing the length with what is left, before moving p_, keeps a huge length from
          // carrying the pointer past end_.
          if (!Varint(n) || n > static_cast<std::uint64_t>(end_ - p_)) return false;
          onBytes(field, std::string(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n)));
          p_ += n;
          break;
        }
        default:
          return false;
      }
    }
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

Reply Login(const std::uint8_t* body, std::size_t size, std::int64_t nowMs) {
  std::string account;
  Reader reader(body, size);
  if (!reader.Each([](int, std::uint64_t) {},
                   [&](int field, std::string text) {
                     // A repeated field 1 overwrites the earlier value, so the last one counts, as
                     // protocol buffers ask.
                     if (field == 1) account = std::move(text);
                   }))
    return {kMalformed, {}};
  Reply reply;
  if (account.empty()) {
    reply.errorCode = kNoAccount;
    PutInt(reply.body, 1, kNoAccount);
    PutInt(reply.body, 4, nowMs);
    PutString(reply.body, 5, "an account name is needed");
    return reply;
  }
  // Field 1, the code, is left out on success because zero is the default.
  PutInt(reply.body, 2, UidFor(account));
  PutString(reply.body, 3, account);
  PutInt(reply.body, 4, nowMs);
  PutString(reply.body, 5, "Welcome to the sample table, " + account + "!");
  return reply;
}

Reply Heartbeat(const std::uint8_t* body, std::size_t size, std::int64_t nowMs) {
  std::int64_t clientTime = 0;
  Reader reader(body, size);
  if (!reader.Each(
          [&](int field, std::uint64_t v) {
            if (field == 1) clientTime = static_cast<std::int64_t>(v);
          },
          [](int, const std::string&) {}))
    return {kMalformed, {}};
  Reply reply;
  PutInt(reply.body, 1, nowMs);
  PutInt(reply.body, 2, clientTime);
  return reply;
}

// SpinReq {bet = 1} -> SpinResp {code = 1, symbols = 2 (repeated), win = 3}.
Reply Spin(const std::uint8_t* body, std::size_t size, std::int64_t nowMs) {
  std::int64_t bet = 0;
  Reader reader(body, size);
  if (!reader.Each(
          [&](int field, std::uint64_t v) {
            if (field == 1) bet = static_cast<std::int64_t>(v);
          },
          [](int, const std::string&) {}))
    return {kMalformed, {}};
  Reply reply;
  if (bet <= 0) {
    reply.errorCode = kBadBet;
    PutInt(reply.body, 1, kBadBet);
    return reply;
  }
  const std::vector<std::string> symbols = SpinSymbols(static_cast<std::uint64_t>(nowMs));
  // Each symbol gets its own tag. PutString would drop an empty one and shift the positions of
  // those after it.
  for (const std::string& name : symbols) {
    PutTag(reply.body, 2, kLen);
    PutVarint(reply.body, name.size());
    reply.body.insert(reply.body.end(), name.begin(), name.end());
  }
  PutInt(reply.body, 3, SpinWin(symbols, bet));
  return reply;
}

}  // namespace

std::vector<std::string> SpinSymbols(std::uint64_t seed) {
  std::vector<std::string> out;
  std::uint64_t x = seed * 6364136223846793005ull + 1442695040888963407ull;
  for (int i = 0; i < kSlotsReels * kSlotsRows; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short cycles, so the index is taken from bit
    // 33 upwards.
    out.emplace_back(kSlotsSymbols[(x >> 33) % (sizeof kSlotsSymbols / sizeof kSlotsSymbols[0])]);
  }
  return out;
}

// Symbols lie reel after reel, so row 1 is made of indexes 1, 4 and 7. With a bet of 10 and all
// nine alike, the rows pay 20, 100 and 20, together 140.
std::int64_t SpinWin(const std::vector<std::string>& symbols, std::int64_t bet) {
  if (symbols.size() != static_cast<std::size_t>(kSlotsReels * kSlotsRows)) return 0;
  std::int64_t win = 0;
  for (int row = 0; row < kSlotsRows; ++row) {
    const std::string& first = symbols[static_cast<std::size_t>(row)];
    bool alike = true;
    for (int reel = 1; reel < kSlotsReels; ++reel)
      alike = alike && symbols[static_cast<std::size_t>(reel * kSlotsRows + row)] == first;
    if (alike) win += bet * (row == 1 ? 10 : 2);
  }
  return win;
}

std::int64_t UidFor(const std::string& account) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : account) h = (h ^ c) * 16777619u;
  // The remainder is 0 to 899999, so a hash of 2000000 gives 200000 and the uid 300000. Two
  // accounts can share a uid.
  return 100000 + static_cast<std::int64_t>(h % 900000u);
}

std::optional<Reply> Answer(std::uint16_t cmd, const std::uint8_t* body, std::size_t size, std::int64_t nowMs) {
  if (cmd == kLogin) return Login(body, size, nowMs);
  if (cmd == kHeartbeat) return Heartbeat(body, size, nowMs);
  if (cmd == kSpin) return Spin(body, size, nowMs);
  return std::nullopt;
}

}  // namespace gameserver::sample

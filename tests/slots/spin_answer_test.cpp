// The game server's answer to a slots spin (1003): nine symbols of the sample's set drawn from the
// server time, the win on them, and the refusals.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/gameserver/SampleGame.h"

namespace {

namespace sample = gameserver::sample;

// SpinResp read by hand: the strings of field 2 and the number of field 3.
struct Decoded {
  std::vector<std::string> symbols;
  long long win = 0;
};
// Walks the protobuf wire format: a tag holds the field number above its low three bits, which
// give the wire type. Type 2 is a length and that many bytes; other types are read as varints,
// which is enough for this message.
Decoded Read(const std::vector<std::uint8_t>& body) {
  Decoded d;
  size_t i = 0;
  // Seven bits per byte, lowest first, until a byte without the high bit. The bytes e8 07 give 104
  // + 7 x 128 = 1000.
  auto varint = [&] {
    unsigned long long v = 0;
    for (int shift = 0; i < body.size(); shift += 7) {
      std::uint8_t b = body[i++];
      v |= static_cast<unsigned long long>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    return v;
  };
  while (i < body.size()) {
    unsigned long long tag = varint();
    if ((tag & 7) == 2) {
      size_t n = varint();
      if ((tag >> 3) == 2) d.symbols.emplace_back(body.begin() + static_cast<long>(i), body.begin() + static_cast<long>(i + n));
      // Skips the bytes of other fields too, so the next tag is read from the right place.
      i += n;
    } else {
      unsigned long long v = varint();
      if ((tag >> 3) == 3) d.win = static_cast<long long>(v);
    }
  }
  return d;
}

TEST(SpinAnswer, NineSymbolsOfTheSetAndTheirWin) {
  const std::set<std::string> known(std::begin(sample::kSlotsSymbols), std::end(sample::kSlotsSymbols));
  // 0x08 is field 1 with wire type 0, and 100 fits in one byte because it is below 128.
  const std::uint8_t bet100[] = {0x08, 100};  // SpinReq {bet: 100}
  std::set<std::string> seen;
  for (std::int64_t now = 1700000000000; now < 1700000000000 + 50; ++now) {
    auto reply = sample::Answer(sample::kSpin, bet100, sizeof bet100, now);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->errorCode, sample::kOk);
    Decoded d = Read(reply->body);
    ASSERT_EQ(d.symbols.size(), 9u);
    for (const auto& s : d.symbols) EXPECT_TRUE(known.count(s)) << s;
    seen.insert(d.symbols.begin(), d.symbols.end());
    EXPECT_EQ(d.symbols, sample::SpinSymbols(static_cast<std::uint64_t>(now))) << "drawn from the server time";
    EXPECT_EQ(d.win, sample::SpinWin(d.symbols, 100));
  }
  EXPECT_EQ(seen, known) << "fifty spins show every symbol";
}

TEST(SpinAnswer, WinsAndRefusals) {
  using V = std::vector<std::string>;
  // At a bet of 100 a row of Bell pays 1000 and a row of Bar 200. The third case fills all three
  // rows, 200 + 1000 + 200 for Lemon = 1400. In the fourth no row holds three alike, and two names
  // are too few for a board, so both win 0.
  struct Case {
    V symbols;
    long long win;
  };
  // Reel after reel, bottom row first: index reel * 3 + row.
  for (const Case& c : {Case{{"Bar", "Bell", "Lemon", "Seven", "Bell", "Cherry", "Cherry", "Bell", "Bar"}, 1000},
                        Case{{"Bar", "Bell", "Lemon", "Bar", "Seven", "Cherry", "Bar", "Bell", "Bar"}, 200},
                        Case{{"Bar", "Bell", "Lemon", "Bar", "Bell", "Lemon", "Bar", "Bell", "Lemon"}, 1400},
                        Case{{"Bar", "Bell", "Lemon", "Seven", "Seven", "Cherry", "Cherry", "Bell", "Bar"}, 0},
                        Case{{"Bar", "Bar"}, 0}})
    EXPECT_EQ(sample::SpinWin(c.symbols, 100), c.win);
  const std::uint8_t noBet[] = {0x08, 0x00};
  auto refused = sample::Answer(sample::kSpin, noBet, sizeof noBet, 1);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->errorCode, sample::kBadBet);
  EXPECT_TRUE(Read(refused->body).symbols.empty());
  // The tag announces a value that never comes, which must be told apart from a readable bet of 0.
  const std::uint8_t truncated[] = {0x08};
  EXPECT_EQ(sample::Answer(sample::kSpin, truncated, sizeof truncated, 1)->errorCode, sample::kMalformed);
}

}  // namespace

// The clip byte string: the packet layout to the byte, and the checks on bytes from another player.
#include <gtest/gtest.h>

#include "client/voice/VoicePacketWrapper.h"

namespace {

using VoIP::VoicePacketWrapper;
using Bytes = std::vector<std::uint8_t>;

// The length byte counts the whole packet, itself included: 1 + 8 index bytes + 1 rate byte + 3
// frame bytes is 13, and an empty frame gives 10.
TEST(VoicePacket, LayoutIsLengthIndexLittleEndianRateThenFrame) {
  Bytes out;
  ASSERT_TRUE(VoicePacketWrapper(0x0102030405060708ull, 32, {0xAA, 0xBB, 0xCC}).AppendTo(out));
  ASSERT_TRUE(VoicePacketWrapper(9, 8, {}).AppendTo(out));
  EXPECT_EQ(out, (Bytes{13, 8, 7, 6, 5, 4, 3, 2, 1, 32, 0xAA, 0xBB, 0xCC, 10, 9, 0, 0, 0, 0, 0, 0, 0, 8}));

  // Read moves the offset past the packet it took, so the same variable walks the string: 0, then
  // 13, then 23, which is the end.
  std::size_t at = 0;
  VoicePacketWrapper p;
  std::string error;
  ASSERT_TRUE(VoicePacketWrapper::Read(out, at, p, &error)) << error;
  EXPECT_EQ(p.Index, 0x0102030405060708ull);
  EXPECT_EQ(p.Frequency, 32);
  EXPECT_EQ(p.RawData, (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(at, 13u);
  ASSERT_TRUE(VoicePacketWrapper::Read(out, at, p, &error)) << error;
  EXPECT_EQ(p.Index, 9u);
  EXPECT_TRUE(p.RawData.empty());
  EXPECT_EQ(at, out.size());
}

TEST(VoicePacket, AFrameTheLengthByteCannotDescribeIsRefused) {
  Bytes out{1, 2};
  // 245 frame bytes and the 10 bytes before them make 255, the most one byte can hold; 246 would
  // need 256. The two bytes already in the string put the length at out[2].
  EXPECT_TRUE(VoicePacketWrapper(0, 16, Bytes(245, 7)).AppendTo(out));
  EXPECT_EQ(out[2], 255);
  const std::size_t before = out.size();
  EXPECT_FALSE(VoicePacketWrapper(1, 16, Bytes(246, 7)).AppendTo(out));
  EXPECT_EQ(out.size(), before);
}

TEST(VoicePacket, MalformedPacketsAreRefusedWithoutMoving) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  };
  // Each row breaks one rule. The bytes left are counted from the length byte itself, so a
  // declared 12 in an 11-byte string is one too many.
  const Case cases[] = {
      {"length 0", {0, 1, 0, 0, 0, 0, 0, 0, 0, 16, 5}, "length 0 is shorter than its header"},
      {"length 9", {9, 1, 0, 0, 0, 0, 0, 0, 0, 16, 5}, "length 9 is shorter than its header"},
      {"past the end", {12, 0, 0, 0, 0, 0, 0, 0, 0, 16, 5}, "length 12 runs past the end (11 bytes left)"},
      {"header cut", {10, 0, 0, 0}, "length 10 runs past the end (4 bytes left)"},
      {"rate 12", {11, 0, 0, 0, 0, 0, 0, 0, 0, 12, 5}, "rate 12 kHz is not 8, 16 or 32"},
      {"rate 0", {10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "rate 0 kHz is not 8, 16 or 32"},
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    VoicePacketWrapper p;
    std::string error;
    EXPECT_FALSE(VoicePacketWrapper::Read(c.bytes, at, p, &error)) << c.what;
    // A refused packet leaves the offset where it was.
    EXPECT_EQ(at, 0u) << c.what;
    EXPECT_EQ(error, std::string("voice packet at byte 0: ") + c.error) << c.what;
  }
}

}  // namespace

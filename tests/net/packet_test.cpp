/*
 * Pins down the wire format by building packets and comparing them byte by byte, then parsing
 * bytes back into fields. A frame is a 4-byte length, a 10-byte head (command, index, mark code,
 * error code) and the body; the length counts head and body but not itself. Packets draw their
 * index from the shared static counter s_indexid, so tests that expect a certain index set the
 * counter first, except the opening one, which needs it untouched. Failing reads and writes must
 * throw PacketError and leave the packet as it was.
 */
#include <gtest/gtest.h>

#include <climits>

#include "client/net/InputPacket.h"
#include "client/net/OutputPacket.h"

using Brennic::TCP::Bytes;
using Brennic::TCP::InputPacket;
using Brennic::TCP::OutputPacket;
using Brennic::TCP::PacketError;

namespace {

// Lays the value out low byte first, each cast keeping the lowest 8 bits: 0x01020304 becomes 04 03
// 02 01.
Bytes Le32(std::uint32_t v) { return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16), Bytes::value_type(v >> 24)}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Cuts the body to the BodyLength bytes in use, so that spare capacity doesn't enter a comparison.
// Both iterators must come from the same array, so this relies on Body() returning a reference.
Bytes Body(const OutputPacket& p) { return Bytes(p.Body().begin(), p.Body().begin() + p.BodyLength()); }

}  // namespace

// Must stay the first test of the program: it sees the counter before any packet was built.
TEST(OutputPacketIndex, FirstPacketOfTheRunGets10001ThenCounts) {
  // The counter holds the last number given out, so 10000 here means that the next packet gets
  // 10001.
  ASSERT_EQ(OutputPacket::s_indexid, 10000);
  OutputPacket first(1, 0, 0);
  OutputPacket second(1, 0, 0);
  EXPECT_EQ(first.IndexID(), 10001);
  EXPECT_EQ(second.IndexID(), 10002);
}

// From INT_MAX the counter goes back to 10000 itself, not to 10001. The two throwing builds (5
// bytes into a capacity of 4, and a negative capacity) come before a good one that gets 10001,
// which shows that arguments are checked before an index is taken.
TEST(OutputPacketIndex, WrapsFromIntMaxTo10000AndFailedBuildsTakeNoIndex) {
  OutputPacket::s_indexid = INT_MAX - 1;
  EXPECT_EQ(OutputPacket::GetNextIndexID(), INT_MAX);
  EXPECT_EQ(OutputPacket::GetNextIndexID(), 10000);
  EXPECT_THROW(OutputPacket(1, 0, Bytes(5, 1), 4), PacketError);
  EXPECT_THROW(OutputPacket(1, 0, -1), PacketError);
  EXPECT_EQ(OutputPacket(1, 0, 0).IndexID(), 10001);
}

TEST(OutputPacketFrame, HeadIsLittleEndianAndBodyFollows) {
  // The next index is 0x01020304, whose four different bytes make a wrong byte order visible.
  OutputPacket::s_indexid = 0x01020304 - 1;
  // The capacity of 8192 doesn't reach the frame: with nothing written, the length is 0x0A, the
  // head alone.
  OutputPacket empty(1001, 0, 8192);
  EXPECT_EQ(empty.BufferData(), Cat({{0x0A, 0, 0, 0, 0xE9, 0x03}, Le32(0x01020304), {0, 0, 0, 0}}));

  // The length field is 10 + 5 = 15, and PacketLength adds the 4 prefix bytes to give 19. Mark
  // code -2 and error code -3 go out as 16-bit two's complement, FE FF and FD FF.
  OutputPacket withBody(0x12345 /* low 16 bits used */, -2, Bytes{1, 2, 3, 4, 5}, 33);
  withBody.ErrorCode(-3);
  EXPECT_EQ(withBody.CommandID(), 0x2345);
  EXPECT_EQ(withBody.PacketLength(), 19);
  EXPECT_EQ(withBody.BufferData(),
            Cat({{15, 0, 0, 0, 0x45, 0x23}, Le32(0x01020305), {0xFE, 0xFF, 0xFD, 0xFF, 1, 2, 3, 4, 5}}));
}

TEST(OutputPacketFrame, CommandZeroHasNoFrame) {
  EXPECT_TRUE(OutputPacket(0, 0, Bytes{1, 2}, 30).BufferData().empty());
  // The test for zero applies after the command is cut to 16 bits, and 0x10000 leaves 0.
  EXPECT_TRUE(OutputPacket(0x10000, 0, 8).BufferData().empty());
}

TEST(OutputPacketWriters, AppendBigEndianAfterTheCopiedBody) {
  struct Case {
    const char* name;
    void (*write)(OutputPacket&);
    Bytes expected;
  };
  // Body numbers are written high byte first, unlike the little-endian head. A string is preceded
  // by a 4-byte count of its bytes, not its characters, so the single two-byte UTF-8 character has
  // count 2.
  const Case cases[] = {
      {"byte", [](OutputPacket& p) { p.WriteByte(0xAB); }, {0xAB}},
      {"short", [](OutputPacket& p) { p.WriteShort(1); }, {0x00, 0x01}},
      {"negative short", [](OutputPacket& p) { p.WriteShort(-2); }, {0xFF, 0xFE}},
      {"int", [](OutputPacket& p) { p.WriteInt(0x01020304); }, {1, 2, 3, 4}},
      {"uint", [](OutputPacket& p) { p.WriteUint(0xFFFFFFFEu); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"long", [](OutputPacket& p) { p.WriteLong(0x0102030405060708LL); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"string", [](OutputPacket& p) { p.WriteString("abc"); }, {0, 0, 0, 3, 0x61, 0x62, 0x63}},
      {"utf-8 string", [](OutputPacket& p) { p.WriteString("\xC3\xA9"); }, {0, 0, 0, 2, 0xC3, 0xA9}},
      {"buffer prefix", [](OutputPacket& p) { p.WriteByteBuffer(Bytes{7, 8, 9}, 2); }, {7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 0xEE already in the body shows that a writer appends and doesn't start at offset 0.
    OutputPacket p(5, 0, Bytes{0xEE}, 16);
    c.write(p);
    Bytes expected = Cat({{0xEE}, c.expected});
    EXPECT_EQ(Body(p), expected);
    EXPECT_EQ(p.BodyLength(), static_cast<int>(expected.size()));
    Bytes frame = p.BufferData();
    EXPECT_EQ(Bytes(frame.begin() + 14, frame.end()), expected);
  }
}

TEST(OutputPacketWriters, WritePastCapacityFailsAndChangesNothing) {
  // Of the 6 bytes, the first WriteInt uses 4 and leaves 2, so a second one would need 8 in total.
  OutputPacket p(5, 0, 6);
  p.WriteInt(1);
  EXPECT_THROW(p.WriteInt(2), PacketError);
  EXPECT_THROW(p.WriteString("x"), PacketError);  // count fits, the text does not
  EXPECT_THROW(p.WriteByteBuffer(Bytes{1, 2, 3}, 3), PacketError);
  EXPECT_THROW(p.WriteByteBuffer(Bytes{1}, 2), PacketError);  // more than the array holds
  EXPECT_EQ(p.BodyLength(), 4);
  p.WriteShort(7);  // exactly full
  EXPECT_EQ(Body(p), (Bytes{0, 0, 0, 1, 0, 7}));
  EXPECT_THROW(p.WriteByte(0), PacketError);
}

// The readers take numbers low byte first, while the writers of OutputPacket put the high byte
// first. A body made with WriteInt(0x01020304) would therefore come back from ReadInt as
// 0x04030201.
TEST(InputPacketReaders, ReadLittleEndianAndMoveTheCursor) {
  InputPacket p(7, Cat({{0xAB, 0x01, 0x00}, Le32(0xFFFFFFFE), {8, 7, 6, 5, 4, 3, 2, 1},
                        {3, 0, 0, 0, 0x61, 0x62, 0x63}, {9, 10}}));
  EXPECT_EQ(p.ReadByte(), 0xAB);
  EXPECT_EQ(p.ReadShort(), 1);
  EXPECT_EQ(p.ReadInt(), -2);
  EXPECT_EQ(p.ReadLong(), 0x0102030405060708LL);
  EXPECT_EQ(p.ReadString(), "abc");
  EXPECT_EQ(p.ReadByteBuffer(2), (Bytes{9, 10}));
  EXPECT_THROW(p.ReadByte(), PacketError);
}

TEST(InputPacketReaders, ReadPastTheEndFailsAndLeavesTheCursor) {
  // As a string this is a count of 7 with 6 bytes behind it. After ReadInt those 6 remain, too few
  // for a long or for 7 raw bytes. ReadShort then takes 61 62 as 0x6261 and leaves the four FF
  // bytes, a count of -1.
  InputPacket p(7, Bytes{7, 0, 0, 0, 0x61, 0x62, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_THROW(p.ReadString(), PacketError);  // says 7 bytes, 6 follow
  EXPECT_EQ(p.ReadInt(), 7);                  // the failed read left the cursor at 0
  EXPECT_THROW(p.ReadLong(), PacketError);
  EXPECT_THROW(p.ReadByteBuffer(-1), PacketError);
  EXPECT_THROW(p.ReadByteBuffer(7), PacketError);
  EXPECT_EQ(p.ReadShort(), 0x6261);
  EXPECT_THROW(p.ReadString(), PacketError);  // negative count
  EXPECT_EQ(p.ReadInt(), -1);
}

// The reader tests use this constructor too, so reads are bounded by the body array and not by
// BodyLength, which stays 0. PacketLength is 4 + 10 = 14 whatever the input size, and the command
// is cut to 16 bits.
TEST(InputPacketParse, WrapperKeepsWholeInputButHasNoBodyLength) {
  InputPacket p(0x10001, Bytes{1, 2, 3});
  EXPECT_EQ(p.CommandID(), 1);
  EXPECT_EQ(p.BodyLength(), 0);
  EXPECT_EQ(p.PacketLength(), 14);
  EXPECT_EQ(p.Body(), (Bytes{1, 2, 3}));
  EXPECT_EQ(p.IndexID(), 0);
}

TEST(InputPacketParse, PayloadAndWholeFrameGiveTheSameFields) {
  OutputPacket::s_indexid = 41;
  OutputPacket out(1001, 1, Bytes{1, 2, 3, 4, 5}, 33);
  out.ErrorCode(-7);
  Bytes frame = out.BufferData();
  Bytes payload(frame.begin() + 4, frame.end());
  payload.push_back(0xEE);  // bytes past the given length are not part of the packet

  InputPacket fromFrame(frame, false);
  // The payload now has 16 bytes, and passing 15 leaves the trailing 0xEE out: 15 - 10 gives a
  // body of 5.
  InputPacket fromPayload(payload, static_cast<int>(payload.size()) - 1, false);
  for (const InputPacket* p : {&fromFrame, &fromPayload}) {
    EXPECT_EQ(p->CommandID(), 1001);
    EXPECT_EQ(p->IndexID(), 42);
    EXPECT_EQ(p->MarkCode(), 1);
    EXPECT_EQ(p->ErrorCode(), -7);
    EXPECT_EQ(p->BodyLength(), 5);
    EXPECT_EQ(p->Body(), (Bytes{1, 2, 3, 4, 5}));
  }
  // Reading starts at the first body byte, as the head has already been consumed by the parse.
  EXPECT_EQ(fromPayload.ReadByte(), 1);
}

TEST(InputPacketParse, HeadOnlyPayloadHasAnEmptyBody) {
  InputPacket p(Bytes{0xE9, 0x03, 1, 0, 0, 0, 0, 0, 0, 0}, 10, false);
  EXPECT_EQ(p.CommandID(), 1001);
  EXPECT_EQ(p.BodyLength(), 0);
  EXPECT_TRUE(p.Body().empty());
  EXPECT_THROW(p.ReadByte(), PacketError);
}

TEST(InputPacketParse, InputShorterThanTheHeadOrItsLengthFails) {
  const Bytes nine(9, 0);
  EXPECT_THROW(InputPacket(nine, 9, false), PacketError);
  EXPECT_THROW(InputPacket(Bytes(10, 0), 11, false), PacketError);    // length beyond the input
  EXPECT_THROW(InputPacket(Bytes(13, 0), false), PacketError);        // frame under 14 bytes
  // Ten bytes do follow, but a length of 9 can't cover the 10-byte head.
  EXPECT_THROW(InputPacket(Cat({Le32(9), Bytes(10, 0)}), false), PacketError);   // length below the head
  EXPECT_THROW(InputPacket(Cat({Le32(12), Bytes(10, 0)}), false), PacketError);  // claims 2 missing bytes
  // This length is unusable both as -1 and as an unsigned number, so it must be rejected before
  // any size is computed from it.
  EXPECT_THROW(InputPacket(Cat({Le32(0xFFFFFFFF), Bytes(10, 0)}), false), PacketError);
}

TEST(InputPacketParse, ProtoBufFlagPutsTheBodyInTheMemoryBuffer) {
  // The length of 12 minus the 10-byte head gives the 2 bytes that go to memBuffer. Body() stays
  // empty, so the readers have nothing to read even though BodyLength is 2.
  InputPacket p(Bytes{1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB}, 12, true);
  EXPECT_EQ(p.memBuffer, (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(p.BodyLength(), 2);
  EXPECT_TRUE(p.Body().empty());
  EXPECT_THROW(p.ReadByte(), PacketError);
}

// The "pb" module (lua-protobuf) in a plain LuaJIT state, with protoc as the peer that reads what
// we write and writes what we read, and the reading rules where the two differ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/lua/pb/Pb.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Deep comparison for the scripts below: same(a, b) -> true | false, where they differ.
constexpr const char* kHelpers = R"lua(
function same(a, b, path)
  path = path or "value"
  if type(a) ~= type(b) then
    return false, path .. ": " .. tostring(a) .. " (" .. type(a) .. ") vs " .. tostring(b) .. " (" .. type(b) .. ")"
  end
  if type(a) ~= "table" then
    if a == b or (a ~= a and b ~= b) then return true end
    return false, path .. ": " .. tostring(a) .. " vs " .. tostring(b)
  end
  for k, v in pairs(a) do
    local ok, why = same(v, rawget(b, k), path .. "." .. tostring(k))
    if not ok then return false, why end
  end
  for k in pairs(b) do
    if rawget(a, k) == nil then return false, path .. "." .. tostring(k) .. ": unexpected" end
  end
  return true
end
function check(a, b) local ok, why = same(a, b); if not ok then error(why, 2) end end
)lua";

// Each test starts with a Lua state of its own, with `pb` and `check` as globals and the test
// schema already loaded. C++ and scripts exchange values through named globals: SetString puts
// bytes in, a chunk leaves its outcome in a global such as `bytes` or `result`, and GetString
// takes it out. Because Run returns the error text, comparing it with "" makes a failing test
// print the Lua message.
class Pb : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    engine::lua::pb::OpenLibraries(L);
    // The module becomes a global so that later chunks can use it without a `require` of their
    // own; a local would end with this chunk.
    ASSERT_EQ(Run("pb = require 'pb'"), "");
    SetString("DESCRIPTORS", PB_DESCRIPTORS);
    ASSERT_EQ(Run(kHelpers), "");
    // The schema is loaded last because the loader works on the state's open "pb" module;
    // HostLoadsDescriptorSets shows it failing on a state where OpenLibraries has not run.
    ASSERT_TRUE(engine::lua::pb::LoadDescriptorSet(L, ReadFile(PB_DESCRIPTORS)));
  }
  // Options set with pb.option end with the state, so a test can switch defaults or 64-bit strings
  // on without switching them back.
  void TearDown() override { lua_close(L); }

  // Runs a chunk; "" when it succeeds, else the error text.
  std::string Run(const std::string& code) {
    // A chunk that fails to compile is never called, as `||` stops there. Either failure leaves
    // one message on the stack, and success leaves nothing, since the call asks for 0 results. The
    // "=" in the chunk name makes Lua report positions as "test:LINE:" instead of quoting the
    // source.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      // The text is copied before the pop, because Lua guarantees the pointer only while the value
      // is on the stack.
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }

  void SetString(const char* name, const std::string& value) {
    // The length is passed explicitly, so encoded messages with zero bytes in them arrive whole.
    lua_pushlstring(L, value.data(), value.size());
    lua_setglobal(L, name);
  }
  // Reads with the length too, so binary results keep their zero bytes. A global that was never
  // set is nil, for which lua_tolstring gives null; the marker text then shows up in the failed
  // comparison instead of an empty string that could pass for a real result.
  std::string GetString(const char* name) {
    lua_getglobal(L, name);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string value = s ? std::string(s, len) : "<not a string>";
    lua_pop(L, 1);
    return value;
  }

  // Runs protoc with --encode=TYPE or --decode=TYPE on input; its output ("<failed>: why" when it
  // refuses the input).
  static std::string Protoc(const std::string& mode, const std::string& input, bool expectSuccess = true) {
    // Input, output and error text go through files in a folder made for this call, so binary
    // messages need no quoting on the command line and calls cannot see each other's output.
    TempDir dir("pc-pb");
    std::string in = dir.Write("in", input);
    std::string cmd = std::string(PB_PROTOC) + " --proto_path=" + PB_PROTO_DIR + " " + mode + " all_kinds.proto < " +
                      in + " > " + (dir / "out") + " 2> " + (dir / "err");
    int rc = std::system(cmd.c_str());
    // With expectSuccess false a refusal is an ordinary outcome that the caller examines;
    // otherwise it is also recorded as a test failure, with protoc's own message.
    if (expectSuccess) {
      EXPECT_EQ(rc, 0) << ReadFile(dir / "err");
    }
    if (rc != 0) return "<failed>: " + ReadFile(dir / "err");
    return ReadFile(dir / "out");
  }

  // Created by SetUp and closed by TearDown; the helpers above work on it and leave its stack as
  // they found it.
  lua_State* L = nullptr;
};

// A table with every field kind, including the 64-bit and 32-bit limits (64-bit values beyond
// 2^53 as lua-protobuf's "#" strings, the exact form on a Lua without 64-bit integers).
constexpr const char* kEveryKind = R"(
msg = {
  i32 = -5, i64 = "#-9223372036854775808", u32 = 4294967295, u64 = "#18446744073709551615",
  s32 = -2147483648, s64 = "#-9007199254740993", f32 = 4294967295, f64 = "#0xfffffffffffffffe",
  sf32 = -2147483648, sf64 = -9007199254740992, fl = 1.5, db = -0.25, flag = true,
  name = "Reis \226\153\160", blob = "\0\1\255", suit = "SPADES", card = { rank = 12, suit = 1 },
  packed_ints = { 1, -1, 300 }, packed_s64 = { -1, 1, "#-4611686018427387904" }, tags = { "a", "", "c" },
  hand = { { rank = 1 }, { rank = 2, suit = "JOKER" } }, suits = { "HEARTS", 2, -1 },
  scores = { 0.5, 1e300 }, chips = { bob = 100, al = "#9007199254740993" },
  seats = { [3] = { rank = 7 }, [-1] = {} }, flags = { [true] = "yes", [false] = "no" },
  chat = "hi", maybe = 0, unpacked = { 7, 8 }, child = { i32 = 1, child = { name = "deep" } },
  by_id = { [1] = "HEARTS", ["#18446744073709551615"] = "SPADES" },
  legacy = { id = 0, title = "t", packed_nums = { 1, 2 }, nums = { 3, 4 }, level = "LOW", on = false, raw = "\255" },
  not_a_field = "ignored",
}
bytes = pb.encode("game.test.AllKinds", msg)
)";

// What protoc prints for the table above. Enum numbers come out as names (suits 2 and -1 as SPADES
// and JOKER), map entries in key order however Lua walked the table, and `not_a_field` is missing
// because the encoder passes over keys the schema lacks. The raw literal keeps protoc's octal
// escapes as text: \342\231\240 here are the bytes that Lua writes in decimal as \226\153\160.
constexpr const char* kEveryKindText = R"(i32: -5
i64: -9223372036854775808
u32: 4294967295
u64: 18446744073709551615
s32: -2147483648
s64: -9007199254740993
f32: 4294967295
f64: 18446744073709551614
sf32: -2147483648
sf64: -9007199254740992
fl: 1.5
db: -0.25
flag: true
name: "Reis \342\231\240"
blob: "\000\001\377"
suit: SPADES
card {
  rank: 12
  suit: HEARTS
}
packed_ints: 1
packed_ints: -1
packed_ints: 300
packed_s64: -1
packed_s64: 1
packed_s64: -4611686018427387904
tags: "a"
tags: ""
tags: "c"
hand {
  rank: 1
}
hand {
  rank: 2
  suit: JOKER
}
suits: HEARTS
suits: SPADES
suits: JOKER
scores: 0.5
scores: 1e+300
chips {
  key: "al"
  value: 9007199254740993
}
chips {
  key: "bob"
  value: 100
}
seats {
  key: -1
  value {
  }
}
seats {
  key: 3
  value {
    rank: 7
  }
}
flags {
  key: false
  value: "no"
}
flags {
  key: true
  value: "yes"
}
chat: "hi"
maybe: 0
unpacked: 7
unpacked: 8
child {
  i32: 1
  child {
    name: "deep"
  }
}
by_id {
  key: 1
  value: HEARTS
}
by_id {
  key: 18446744073709551615
  value: SPADES
}
legacy {
  id: 0
  title: "t"
  level: LOW
  packed_nums: 1
  packed_nums: 2
  nums: 3
  nums: 4
  on: false
  raw: "\377"
}
)";

// Three steps share one expected text: protoc reads our bytes, we read them back into a table, and
// protoc reads that table encoded again. A mistake made alike in our encoder and decoder would
// cancel out in a plain round trip; protoc's reading brings it to light.
TEST_F(Pb, WhatWeEncodeProtocDecodesAndWeReadBack) {
  ASSERT_EQ(Run(kEveryKind), "");
  // The decode that follows leaves absent fields out, since `check` also rejects keys it does not
  // expect. `sf64` went in as a plain number but returns as "#-9007199254740992", as it lies
  // outside 32 bits, while the -1 in `packed_s64` stays a number.
  EXPECT_EQ(Protoc("--decode=game.test.AllKinds", GetString("bytes")), kEveryKindText);
  // Our own decode, 64-bit values outside 32 bits as "#" strings: every value comes back exactly.
  EXPECT_EQ(Run(R"(
    pb.option("int64_as_string")
    pb.option("no_default_values")
    local t = pb.decode("game.test.AllKinds", bytes)
    check(t, {
      i32 = -5, i64 = "#-9223372036854775808", u32 = 4294967295, u64 = "#18446744073709551615",
      s32 = -2147483648, s64 = "#-9007199254740993", f32 = 4294967295, f64 = "#18446744073709551614",
      sf32 = -2147483648, sf64 = "#-9007199254740992", fl = 1.5, db = -0.25, flag = true,
      name = "Reis \226\153\160", blob = "\0\1\255", suit = "SPADES", card = { rank = 12, suit = "HEARTS" },
      packed_ints = { 1, -1, 300 }, packed_s64 = { -1, 1, "#-4611686018427387904" }, tags = { "a", "", "c" },
      hand = { { rank = 1 }, { rank = 2, suit = "JOKER" } }, suits = { "HEARTS", "SPADES", "JOKER" },
      scores = { 0.5, 1e300 }, chips = { bob = 100, al = "#9007199254740993" },
      seats = { [3] = { rank = 7 }, [-1] = {} }, flags = { [true] = "yes", [false] = "no" },
      chat = "hi", action = "chat", maybe = 0, _maybe = "maybe", unpacked = { 7, 8 },
      child = { i32 = 1, child = { name = "deep" } },
      by_id = { [1] = "HEARTS", ["#18446744073709551615"] = "SPADES" },
      legacy = { id = 0, title = "t", packed_nums = { 1, 2 }, nums = { 3, 4 }, level = "LOW", on = false, raw = "\255" },
    })
    -- and encodes to what protoc reads as the same message
    again = pb.encode("game.test.AllKinds", t)
  )"),
            "");
  // The decoded table also carries the oneof names, `action` and `_maybe`. The unchanged text
  // shows that these extra keys add nothing to the message when it is encoded again.
  EXPECT_EQ(Protoc("--decode=game.test.AllKinds", GetString("again")), kEveryKindText);
}

// The opposite direction: protoc builds the bytes from text, so our decoder is tested without our
// encoder taking part.
TEST_F(Pb, WhatProtocEncodesWeDecode) {
  std::string bytes = Protoc("--encode=game.test.AllKinds", R"(
    i32: -1 i64: 9007199254740993 u64: 9007199254740992 s32: -3 s64: -9223372036854775808
    sf64: 9223372036854775807 fl: -2.5 db: 1e-300 flag: true name: "caf\303\251" blob: "\000"
    suit: JOKER card { suit: HEARTS } packed_ints: [1, 2, 2147483647] suits: [SPADES, HEARTS]
    scores: [0.125] tags: "x" hand { rank: 3 } hand { }
    chips { key: "a" value: -9007199254740993 } seats { key: 9 } seats { key: 3 value { rank: 7 } }
    flags { key: true value: "t" } by_id { key: 18446744073709551615 value: SPADES }
    show { rank: 1 } maybe: 0 unpacked: [4, 5]
    legacy { id: 7 packed_nums: [9] nums: 10 big: -9007199254740993 }
  )");
  SetString("bytes", bytes);
  // The leading dot in the type name is accepted as the fully qualified form. An empty `hand { }`
  // keeps its place in the list as {}, and `seats` key 9, written without a value, also reads as
  // {}. The string "caf\303\251" in octal is "caf\195\169" in Lua's decimal escapes.
  EXPECT_EQ(Run(R"(
    pb.option("int64_as_string")
    pb.option("no_default_values")
    check(pb.decode(".game.test.AllKinds", bytes), {
      i32 = -1, i64 = "#9007199254740993", u64 = "#9007199254740992", s32 = -3, s64 = "#-9223372036854775808",
      sf64 = "#9223372036854775807", fl = -2.5, db = 1e-300, flag = true, name = "caf\195\169", blob = "\0",
      suit = "JOKER", card = { suit = "HEARTS" }, packed_ints = { 1, 2, 2147483647 }, suits = { "SPADES", "HEARTS" },
      scores = { 0.125 }, tags = { "x" }, hand = { { rank = 3 }, {} },
      chips = { a = "#-9007199254740993" }, seats = { [9] = {}, [3] = { rank = 7 } },
      flags = { [true] = "t" }, by_id = { ["#18446744073709551615"] = "SPADES" },
      show = { rank = 1 }, action = "show", maybe = 0, _maybe = "maybe", unpacked = { 4, 5 },
      legacy = { id = 7, packed_nums = { 9 }, nums = { 10 }, big = "#-9007199254740993" },
    })
  )"),
            "");
}

// What scripts see of absent fields: proto3 repeated fields and maps as empty tables, scalars as
// their zero values, proto2 fields absent unless asked for.
TEST_F(Pb, AbsentFields) {
  // Empty input is a valid message with no fields set. Message fields and oneof members stay nil
  // there, unlike scalars. In the last part "\8\1" is tag 8 (field 1, varint) with value 1, so
  // only `id` is present, and the other values come from the defaults declared in the schema.
  EXPECT_EQ(Run(R"(
    local empty = pb.decode("game.test.AllKinds", "")
    assert(empty.i32 == 0 and empty.name == "" and empty.flag == false and empty.suit == "SUIT_NONE")
    assert(type(empty.tags) == "table" and next(empty.tags) == nil)
    assert(type(empty.chips) == "table" and next(empty.chips) == nil)
    assert(empty.card == nil and empty.bet == nil and empty.action == nil)
    check(pb.decode("game.legacy.Legacy", pb.encode("game.legacy.Legacy", { id = 1 })), { id = 1 })
    pb.option("use_default_values")
    local legacy = pb.decode("game.legacy.Legacy", "\8\1")
    assert(legacy.title == "untitled" and legacy.level == "HIGH" and legacy.on == true and legacy.ratio == 0.5)
  )"),
            "");
}

// Bytes that are not a message raise a script error with the offset; none reads past the input.
TEST_F(Pb, MalformedInputRaises) {
  // `hex` is turned into bytes by pb.fromhex in the script, and `error` needs to be only a part of
  // the message raised.
  struct Case {
    const char* what;
    std::string hex;
    const char* error;
  };
  // Offsets in the messages count from 1: in "08ff" the varint begins at byte 2. In "72056162" the
  // tag and length take two bytes, so 5 bytes are wanted at offset 3 and only 2 are there. The
  // inner length case has enough bytes in the whole input, yet fails: the outer message is 3 bytes
  // long (72 05 00), and a length of 5 inside it must stop at that end, not at the end of the
  // buffer.
  const std::vector<Case> cases = {
      {"truncated varint", "08ff", "invalid varint value at offset 2"},
      {"varint over 10 bytes", "08ffffffffffffffffffff01", "invalid varint value"},
      {"length past the end", "72056162", "unfinished bytes (len 5 at offset 3)"},
      {"huge length", "72ffffffff0f", "invalid bytes length"},
      {"nested length past the end", "8a01030801", "unfinished bytes"},
      {"inner length past its message", "820203720500" "0000000000", "unfinished bytes"},
      {"wire type 6 on a known field", "0e00", "type mismatch for field 'i32'"},
      {"truncated fixed32", "3d0102", "invalid fixed32 value"},
      {"truncated fixed64", "4101020304050607", "invalid fixed64 value"},
      {"truncated varint inside packed", "920102ffff", "invalid varint value"},
      {"partial double inside packed", "ba0103000000", "invalid fixed64 value"},
      {"map entry past the end", "c201030a0561", "unfinished bytes"},
  };
  for (const auto& c : cases) {
    SetString("input", c.hex);
    // The pcall sits inside the script, so a raised error counts as success for Run and its text
    // lands in `result`. An input that decodes trips the assert instead, and Run returns
    // "decoded".
    std::string error = Run(R"(
      local ok, err = pcall(pb.decode, "game.test.AllKinds", pb.fromhex(input))
      assert(not ok, "decoded")
      result = tostring(err)
    )");
    ASSERT_EQ(error, "") << c.what;
    EXPECT_NE(GetString("result").find(c.error), std::string::npos) << c.what << " gave: " << GetString("result");
  }
  // Children nested far deeper than any schema: the interpreter's stack bound stops the decode.
  std::vector<std::string> headers;  // from the innermost child out
  // The number of bytes inside the header being built. Each header states the length of all it
  // encloses, so building starts at the innermost child, where this is 0.
  size_t inner = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string header = "\x82\x02";
    // Writes the length as a varint, low 7 bits first, with the high bit set while more follow:
    // 300 becomes AC 02. The loop has no condition in its head so that a length of 0 still writes
    // its one byte. The first header is therefore 82 02 00 and the second 82 02 03.
    for (size_t v = inner;; v >>= 7) {
      header += static_cast<char>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
      if (v < 0x80) break;
    }
    // The size has to be added before the move below, which leaves the header's contents
    // unspecified.
    inner += header.size();
    headers.push_back(std::move(header));
  }
  std::string deep;
  // The outermost header comes first in the message, so the list is joined backwards. Appending
  // once at the end avoids shifting the whole string for each of the 100000 levels.
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) deep += *it;
  SetString("deep", deep);
  // The error must be an ordinary one that pcall can catch, so the state and the process live on
  // after it.
  EXPECT_EQ(Run("local ok, err = pcall(pb.decode, 'game.test.AllKinds', deep) assert(not ok) result = tostring(err)"), "");
  EXPECT_NE(GetString("result").find("stack overflow"), std::string::npos) << GetString("result");
}

// Where lua-protobuf reads differently from protobuf (protoc's --decode stands for protobuf): the
// shell keeps lua-protobuf's rules, which the scripts are written against (README.md).
TEST_F(Pb, ReadingRulesBesideProtobufs) {
  // `ours` is Lua source that is pasted into a `check` call, so a backslash meant for Lua is
  // doubled in the C++ literal.
  struct Case {
    const char* what;
    const char* hex;
    const char* ours;    // the decoded table, or "error: ..." (a substring of the error)
    const char* protoc;  // protoc's text, or "<failed>"
  };
  // The wire type 7 case reads as follows: 9f 06 is field 99 with type 7, then 00 08 is field 0
  // with the varint 8, and 07 is field 0 with type 7 again. The 08 07 at the end is thus never
  // seen as `i32`, and the table stays empty. In the field number 0 case 00 00 is skipped as a
  // pair, so there 08 07 does set `i32` to 7.
  const std::vector<Case> cases = {
      // the same in both
      {"the last scalar wins", "08010802", "{ i32 = 2 }", "i32: 2\n"},
      {"unpacked elements of a packed field", "900101900102", "{ packed_ints = { 1, 2 } }",
       "packed_ints: 1\npacked_ints: 2\n"},
      {"packed elements of an unpacked field", "fa01020708", "{ unpacked = { 7, 8 } }", "unpacked: 7\nunpacked: 8\n"},
      {"unknown fields of every wire type are skipped", "980601" "99060102030405060708" "9a0602aabb" "9b0608019c06" "082a",
       "{ i32 = 42 }", "i32: 42\n99: 1\n99: 0x0807060504030201\n99: \"\\252\\273\"\n99 {\n  1: 1\n}\n"},
      {"a map entry without key and value", "c20100", "{ chips = { [''] = 0 } }", "chips {\n  key: \"\"\n  value: 0\n}\n"},
      // where they differ
      {"a sub-message seen twice: replaced (protobuf merges)", "8a010208058a01021002", "{ card = { suit = 'SPADES' } }",
       "card {\n  rank: 5\n  suit: SPADES\n}\n"},
      {"two oneof members: both kept, the oneof names the last (protobuf keeps the last)", "d80105e201026869",
       "{ bet = 5, chat = 'hi', action = 'chat' }", "chat: \"hi\"\n"},
      {"a known field with another wire type: an error (protobuf keeps it as unknown)", "0d0102030408 07",
       "error: type mismatch for field 'i32'", "i32: 7\n1: 0x04030201\n"},
      {"a truncated tag at the end: taken as the end (protobuf refuses)", "0807ff", "{ i32 = 7 }", "<failed>"},
      {"wire type 7 on an unknown field: not refused, reading goes on at the next byte (protobuf refuses)",
       "9f06000807", "{}", "<failed>"},
      {"field number 0: skipped (protobuf refuses)", "000008 07", "{ i32 = 7 }", "<failed>"},
      {"invalid UTF-8 in a proto3 string: kept (protobuf refuses)", "7202c328", "{ name = '\\195(' }", "<failed>"},
  };
  // Without this the expected tables would have to list the zero value of each absent scalar, and
  // an empty table for each absent list and map.
  ASSERT_EQ(Run("pb.option('no_default_values')"), "");
  for (const auto& c : cases) {
    std::string hex;
    // Spaces in the hex only set groups of bytes apart for the reader and are dropped here.
    for (const char* p = c.hex; *p; ++p)
      if (*p != ' ') hex += *p;
    SetString("input", hex);
    std::string ours = c.ours;
    // rfind with position 0 can match only at the start, which makes it a prefix test; substr(7)
    // below then cuts off "error: ".
    if (ours.rfind("error: ", 0) == 0) {
      EXPECT_EQ(Run("local ok, err = pcall(pb.decode, 'game.test.AllKinds', pb.fromhex(input)) "
                    "assert(not ok, 'decoded') result = err"),
                "")
          << c.what;
      EXPECT_NE(GetString("result").find(ours.substr(7)), std::string::npos) << c.what << ": " << GetString("result");
    } else {
      EXPECT_EQ(Run("check(pb.decode('game.test.AllKinds', pb.fromhex(input)), " + ours + ")"), "") << c.what;
    }
    // protoc gets its bytes from the same hex through the same conversion, so both readers judge
    // identical input.
    ASSERT_EQ(Run("bytes = pb.fromhex(input)"), "");
    std::string text = Protoc("--decode=game.test.AllKinds", GetString("bytes"), false);
    // Only the refusal counts, not protoc's wording. Where it accepts the input, its text must
    // match exactly.
    if (std::string(c.protoc) == "<failed>")
      EXPECT_EQ(text.rfind("<failed>", 0), 0u) << c.what << ": " << text;
    else
      EXPECT_EQ(text, c.protoc) << c.what;
  }
}

// proto2 groups: lua-protobuf does not read a group as its field (an error), though protoc writes them.
TEST_F(Pb, GroupsAreNotReadAsFields) {
  // The text format names the group `Extra`, as the schema does, while its field carries the
  // lower-case name that the error below mentions.
  std::string bytes = Protoc("--encode=game.test.AllKinds", "legacy { id: 1 Extra { x: 5 } }");
  SetString("bytes", bytes);
  EXPECT_EQ(Run("local ok, err = pcall(pb.decode, 'game.test.AllKinds', bytes) "
                "assert(not ok and err:find(\"type mismatch for field 'extra'\"), err)"),
            "");
}

// The host's helper loads a descriptor set into the state's "pb"; bytes that are not one fail and
// say so.
TEST_F(Pb, HostLoadsDescriptorSets) {
  std::string error;
  // The bytes announce a field of length 5 with only two bytes after it, so they cannot be read as
  // a message.
  EXPECT_FALSE(engine::lua::pb::LoadDescriptorSet(L, "\x0a\x05\x0a\x01", &error));
  EXPECT_NE(error.find("not a descriptor set"), std::string::npos) << error;
  // A failed load must leave the host's Lua stack as it was; the same is asked of a successful one
  // below.
  EXPECT_EQ(lua_gettop(L), 0);
  // Drops the types that SetUp loaded. Otherwise finding `game.test.Card` afterwards would prove
  // nothing about this second load.
  ASSERT_EQ(Run("pb.clear()"), "");
  ASSERT_TRUE(engine::lua::pb::LoadDescriptorSet(L, ReadFile(PB_DESCRIPTORS), &error)) << error;
  EXPECT_EQ(Run("assert(pb.type('game.test.Card'))"), "");
  EXPECT_EQ(lua_gettop(L), 0);

  // This state has the standard libraries but no "pb", so even a valid descriptor set has to be
  // refused with an error.
  lua_State* bare = luaL_newstate();
  luaL_openlibs(bare);
  EXPECT_FALSE(engine::lua::pb::LoadDescriptorSet(bare, ReadFile(PB_DESCRIPTORS), &error));
  EXPECT_NE(error.find("the pb module is not open"), std::string::npos) << error;
  lua_close(bare);
}

// Two states live side by side. The second must not find the types loaded into the first, and an
// option set in it must not reach the first.
TEST_F(Pb, EveryStateHasItsOwnTypes) {
  lua_State* other = luaL_newstate();
  luaL_openlibs(other);
  engine::lua::pb::OpenLibraries(other);
  // luaL_dostring gives 0 on success. The message is read from the stack only when the assertion
  // fails, which is when Lua has left one there.
  ASSERT_EQ(luaL_dostring(other, "local pb = require 'pb' assert(pb.type('game.test.Card') == nil) "
                                 "pb.option('enum_as_value')"),
            0)
      << lua_tostring(other, -1);
  lua_close(other);
  // '\16\1' is field 2 as a varint with value 1. Had `enum_as_value` leaked over from the other
  // state, `suit` would be the number 1 instead of 'HEARTS'. The check runs after the other state
  // is closed, so that must not disturb this one either.
  EXPECT_EQ(Run("assert(pb.type('game.test.Card') and pb.decode('game.test.Card', '\\16\\1').suit == 'HEARTS')"), "");
}

}  // namespace

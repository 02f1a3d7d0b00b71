// The "pb" module in a plain LuaJIT state, with protoc as the peer that reads what we write and
// writes what we read.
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

class Pb : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushcfunction(L, luaopen_pb);
    lua_pushstring(L, "pb");
    lua_call(L, 1, 1);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "pb");
    lua_setfield(L, -2, "pb");
    lua_pop(L, 2);
    SetString("DESCRIPTORS", PB_DESCRIPTORS);
    ASSERT_EQ(Run(kHelpers), "");
    ASSERT_EQ(Run("assert(pb.loadfile(DESCRIPTORS))"), "");
  }
  void TearDown() override { lua_close(L); }

  // Runs a chunk; "" when it succeeds, else the error text.
  std::string Run(const std::string& code) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }

  void SetString(const char* name, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setglobal(L, name);
  }
  std::string GetString(const char* name) {
    lua_getglobal(L, name);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string value = s ? std::string(s, len) : "<not a string>";
    lua_pop(L, 1);
    return value;
  }

  // Runs protoc with --encode=TYPE or --decode=TYPE on input; its output.
  static std::string Protoc(const std::string& mode, const std::string& input) {
    TempDir dir("pc-pb");
    std::string in = dir.Write("in", input);
    std::string cmd = std::string(PB_PROTOC) + " --proto_path=" + PB_PROTO_DIR + " " + mode + " all_kinds.proto < " +
                      in + " > " + (dir / "out") + " 2> " + (dir / "err");
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << ReadFile(dir / "err");
    return ReadFile(dir / "out");
  }

  lua_State* L = nullptr;
};

// A table with every field kind, including the 64-bit and 32-bit limits in each accepted form.
constexpr const char* kEveryKind = R"(
msg = {
  i32 = -5, i64 = "-9223372036854775808", u32 = 4294967295, u64 = "18446744073709551615",
  s32 = -2147483648, s64 = "#-9007199254740993", f32 = 4294967295, f64 = "0xfffffffffffffffe",
  sf32 = -2147483648, sf64 = -9007199254740992, fl = 1.5, db = -0.25, flag = true,
  name = "Reis \226\153\160", blob = "\0\1\255", suit = "SPADES", card = { rank = 12, suit = 1 },
  packed_ints = { 1, -1, 300 }, packed_s64 = { -1, 1, "-4611686018427387904" }, tags = { "a", "", "c" },
  hand = { { rank = 1 }, { rank = 2, suit = "JOKER" } }, suits = { "HEARTS", 2, -1 },
  scores = { 0.5, 1e300 }, chips = { bob = 100, al = "9007199254740993" },
  seats = { [3] = { rank = 7 }, [-1] = {} }, flags = { [true] = "yes", [false] = "no" },
  chat = "hi", maybe = 0, unpacked = { 7, 8 }, child = { i32 = 1, child = { name = "deep" } },
  by_id = { [1] = "HEARTS", ["18446744073709551615"] = "SPADES" },
  legacy = { id = 0, title = "t", packed_nums = { 1, 2 }, nums = { 3, 4 }, extra = { x = 5, y = "why" },
             level = "LOW", on = false, raw = "\255" },
  not_a_field = "ignored",
}
bytes = pb.encode("game.test.AllKinds", msg)
)";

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
  Extra {
    x: 5
    y: "why"
  }
  on: false
  raw: "\377"
}
)";

TEST_F(Pb, WhatWeEncodeProtocDecodesAndWeReadBack) {
  ASSERT_EQ(Run(kEveryKind), "");
  EXPECT_EQ(Protoc("--decode=game.test.AllKinds", GetString("bytes")), kEveryKindText);
  // Our own decode gives the canonical form: enums as names, 64-bit values beyond 2^53 as strings.
  EXPECT_EQ(Run(R"(
    pb.option("no_default_values")
    check(pb.decode("game.test.AllKinds", bytes), {
      i32 = -5, i64 = "-9223372036854775808", u32 = 4294967295, u64 = "18446744073709551615",
      s32 = -2147483648, s64 = "-9007199254740993", f32 = 4294967295, f64 = "18446744073709551614",
      sf32 = -2147483648, sf64 = -9007199254740992, fl = 1.5, db = -0.25, flag = true,
      name = "Reis \226\153\160", blob = "\0\1\255", suit = "SPADES", card = { rank = 12, suit = "HEARTS" },
      packed_ints = { 1, -1, 300 }, packed_s64 = { -1, 1, "-4611686018427387904" }, tags = { "a", "", "c" },
      hand = { { rank = 1 }, { rank = 2, suit = "JOKER" } }, suits = { "HEARTS", "SPADES", "JOKER" },
      scores = { 0.5, 1e300 }, chips = { bob = 100, al = "9007199254740993" },
      seats = { [3] = { rank = 7 }, [-1] = {} }, flags = { [true] = "yes", [false] = "no" },
      chat = "hi", maybe = 0, unpacked = { 7, 8 }, child = { i32 = 1, child = { name = "deep" } },
      by_id = { [1] = "HEARTS", ["18446744073709551615"] = "SPADES" },
      legacy = { id = 0, title = "t", packed_nums = { 1, 2 }, nums = { 3, 4 }, extra = { x = 5, y = "why" },
                 level = "LOW", on = false, raw = "\255" },
    })
    -- the canonical form encodes to the same bytes
    assert(pb.encode("game.test.AllKinds", pb.decode("game.test.AllKinds", bytes)) == bytes)
  )"),
            "");
}

TEST_F(Pb, WhatProtocEncodesWeDecode) {
  std::string bytes = Protoc("--encode=game.test.AllKinds", R"(
    i32: -1 i64: 9007199254740993 u64: 9007199254740992 s32: -3 s64: -9223372036854775808
    sf64: 9223372036854775807 fl: -2.5 db: 1e-300 flag: true name: "caf\303\251" blob: "\000"
    suit: JOKER card { suit: HEARTS } packed_ints: [1, 2, 2147483647] suits: [SPADES, HEARTS]
    scores: [0.125] tags: "x" hand { rank: 3 } hand { }
    chips { key: "a" value: -9007199254740993 } seats { key: 9 } seats { key: 3 value { rank: 7 } }
    flags { key: true value: "t" } by_id { key: 18446744073709551615 value: SPADES }
    show { rank: 1 } maybe: 0 unpacked: [4, 5]
    legacy { id: 7 Extra { x: -2 } packed_nums: [9] nums: 10 big: -9007199254740993 }
  )");
  SetString("bytes", bytes);
  EXPECT_EQ(Run(R"(
    pb.option("no_default_values")
    check(pb.decode(".game.test.AllKinds", bytes), {
      i32 = -1, i64 = "9007199254740993", u64 = 9007199254740992, s32 = -3, s64 = "-9223372036854775808",
      sf64 = "9223372036854775807", fl = -2.5, db = 1e-300, flag = true, name = "caf\195\169", blob = "\0",
      suit = "JOKER", card = { suit = "HEARTS" }, packed_ints = { 1, 2, 2147483647 }, suits = { "SPADES", "HEARTS" },
      scores = { 0.125 }, tags = { "x" }, hand = { { rank = 3 }, {} },
      chips = { a = "-9007199254740993" }, seats = { [9] = {}, [3] = { rank = 7 } },
      flags = { [true] = "t" }, by_id = { ["18446744073709551615"] = "SPADES" },
      show = { rank = 1 }, maybe = 0, unpacked = { 4, 5 },
      legacy = { id = 7, extra = { x = -2 }, packed_nums = { 9 }, nums = { 10 }, big = "-9007199254740993" },
    })
  )"),
            "");
}

TEST_F(Pb, SixtyFourBitRepresentations) {
  EXPECT_EQ(Run(R"(
    local bytes = pb.encode("game.test.AllKinds", { i64 = -2, u64 = "9007199254740993", sf64 = 5LL,
                                                    f64 = 18446744073709551615ULL, s64 = -9007199254740992LL })
    local cases = {
      { "int64_as_number", { i64 = -2, u64 = "9007199254740993", sf64 = 5, f64 = "18446744073709551615",
                             s64 = -9007199254740992 } },
      { "int64_as_string", { i64 = "-2", u64 = "9007199254740993", sf64 = "5", f64 = "18446744073709551615",
                             s64 = "-9007199254740992" } },
      { "int64_as_hexstring", { i64 = "-0x2", u64 = "0x20000000000001", sf64 = "0x5", f64 = "0xffffffffffffffff",
                                s64 = "-0x20000000000000" } },
    }
    pb.option("no_default_values")
    for _, case in ipairs(cases) do
      pb.option(case[1])
      local t = pb.decode("game.test.AllKinds", bytes)
      local ok, why = same(t, case[2])
      if not ok then error(case[1] .. ": " .. why) end
      -- every representation encodes back to the same bytes
      if pb.encode("game.test.AllKinds", t) ~= bytes then error(case[1] .. ": re-encoding differs") end
    end
  )"),
            "");
}

TEST_F(Pb, DecodeOptions) {
  EXPECT_EQ(Run(R"(
    local empty = pb.decode("game.test.AllKinds", "")
    -- proto3 scalars without presence read as zero; presence, oneof, message and repeated fields stay absent
    assert(empty.i32 == 0 and empty.u64 == 0 and empty.name == "" and empty.blob == "" and empty.flag == false)
    assert(empty.suit == "SUIT_NONE" and empty.fl == 0)
    assert(empty.maybe == nil and empty.bet == nil and empty.card == nil and empty.tags == nil)
    -- proto2 fields stay absent unless asked for
    local legacy = pb.decode("game.legacy.Legacy", pb.encode("game.legacy.Legacy", { id = 1 }))
    check(legacy, { id = 1 })

    pb.option("use_default_values")
    check(pb.decode("game.legacy.Legacy", "\8\1"),
          { id = 1, title = "untitled", level = "HIGH", big = "-9007199254740993", on = true, ratio = 0.5,
            plain = "LOW", raw = "" })

    pb.option("use_default_metatable")
    local m = pb.decode("game.legacy.Legacy", "\8\1")
    assert(rawget(m, "title") == nil and m.title == "untitled" and m.level == "HIGH" and m.id == 1)
    assert(getmetatable(m) == getmetatable(pb.decode("game.legacy.Legacy", "")))
    -- the scripts' own defaults table serves the metatable
    pb.defaults("game.legacy.Legacy", { title = "mine" })
    assert(pb.decode("game.legacy.Legacy", "").title == "mine")
    pb.defaults("game.legacy.Legacy", nil)
    assert(pb.decode("game.legacy.Legacy", "").title == "untitled")

    pb.option("no_default_values")
    pb.option("decode_default_array")
    check(pb.decode("game.legacy.Legacy", "\8\1"), { id = 1, packed_nums = {}, nums = {} })
    pb.option("no_decode_default_array")

    pb.option("enum_as_value")
    check(pb.decode("game.test.AllKinds", pb.encode("game.test.AllKinds", { suit = "SPADES", suits = { "JOKER" } })),
          { suit = 2, suits = { -1 } })
    assert(pb.defaults("game.legacy.Legacy").level == 2)
    pb.option("enum_as_name")
    assert(pb.defaults("game.legacy.Legacy").level == "HIGH")

    -- decoding into a given table merges
    local into = { keep = true }
    assert(pb.decode("game.test.Card", "\8\3", into) == into and into.keep and into.rank == 3)
    assert(not pcall(pb.option, "no_such_option"))
  )"),
            "");
}

TEST_F(Pb, EncodeDefaultsAndPresence) {
  EXPECT_EQ(Run(R"(
    local function hex(t) return pb.tohex(pb.encode("game.test.AllKinds", t)) end
    assert(hex({ i32 = 0, name = "", flag = false, suit = "SUIT_NONE", fl = 0 }) == "")
    assert(hex({ db = -0.0 }) == "610000000000000080")  -- negative zero is not the default
    assert(hex({ maybe = 0 }) == "f00100")               -- a field with presence is always written
    assert(hex({ bet = 0 }) == "d80100")                 -- so is a oneof member
    assert(hex({ packed_ints = {} }) == "")
    pb.option("encode_default_values")
    assert(hex({ i32 = 0, name = "" }) == "08007200")
    -- proto2 fields are written whenever present
    assert(pb.tohex(pb.encode("game.legacy.Legacy", { id = 0, on = true })) == "08005001")
  )"),
            "");
}

TEST_F(Pb, EncodeRejectsValuesTheFieldCannotHold) {
  struct Case {
    const char* table;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"{ i32 = 2147483648 }", "field 'i32': 2147483648 out of range for int32"},
      {"{ i32 = -2147483649 }", "field 'i32': -2147483649 out of range for int32"},
      {"{ u32 = -1 }", "field 'u32': -1 out of range for uint32"},
      {"{ u64 = '-1' }", "field 'u64': -1 out of range for uint64"},
      {"{ i64 = '9223372036854775808' }", "out of range for int64"},
      {"{ u64 = '18446744073709551616' }", "field 'u64': integer expected, got string '18446744073709551616'"},
      {"{ i64 = -1ULL }", "field 'i64': 18446744073709551615 out of range for int64"},
      {"{ i32 = 1.5 }", "field 'i32': integer expected"},
      {"{ i32 = 0/0 }", "field 'i32': integer expected"},
      {"{ i32 = '12abc' }", "integer expected, got string '12abc'"},
      {"{ i32 = true }", "field 'i32': integer expected, got boolean"},
      {"{ flag = 1 }", "field 'flag': boolean expected, got number"},
      {"{ name = 5 }", "field 'name': string expected, got number"},
      {"{ name = '\\255' }", "field 'name': invalid UTF-8"},
      {"{ suit = 'CLUBS' }", "field 'suit': no value 'CLUBS' in enum game.test.Suit"},
      {"{ card = 5 }", "field 'card': table expected, got number"},
      {"{ card = { rank = 'x' } }", "field 'card.rank': integer expected"},
      {"{ tags = 'a' }", "field 'tags': table expected for a repeated field, got string"},
      {"{ tags = { 'a', 2 } }", "field 'tags': string expected, got number"},
      {"{ packed_ints = { 1, 'z' } }", "field 'packed_ints': integer expected"},
      {"{ chips = { [1] = 5 } }", "field 'chips.key': string expected, got number"},
      {"{ chips = { a = 'b' } }", "field 'chips.value': integer expected, got string 'b'"},
      {"{ seats = { [1] = 2 } }", "field 'seats.value': table expected, got number"},
      {"{ legacy = { id = 1, extra = { x = 'q' } } }", "field 'legacy.extra.x': integer expected"},
      {"(function() local t = {} t.child = t return t end)()", "nesting deeper than 100"},
  };
  for (const auto& c : cases) {
    std::string error = Run(std::string("pb.encode('game.test.AllKinds', ") + c.table + ")");
    EXPECT_NE(error.find(c.error), std::string::npos) << c.table << " gave: " << error;
    EXPECT_EQ(error.rfind("pb.encode: ", 0), 0u) << error;
  }
  // proto3 UTF-8 checks can be switched off for scripts that carry raw bytes in string fields
  EXPECT_EQ(Run("pb.option('no_utf8_check') assert(pb.decode('game.test.AllKinds', "
                "pb.encode('game.test.AllKinds', { name = '\\255' })).name == '\\255')"),
            "");
}

// Hand-made wire input: field tags of AllKinds are i32 08, fixed32 f32 3d, fixed64 f64 41, name 72,
// card 8a01, packed_ints 9201 (9001 unpacked), scores ba01, chips c201, seats ca01, bet d801, chat e201,
// unpacked f801 (fa01 packed), child 8202, suit 8001, flag 68; field 99 is unknown.
TEST_F(Pb, MalformedInputIsAnErrorNeverACrash) {
  struct Case {
    const char* what;
    std::string hex;
    const char* error;
  };
  // `levels` children nested in one another (tag 8202 and a varint length at each level)
  auto nested = [](int levels) {
    std::string inner;  // hex, built from the inside out
    for (int i = 0; i < levels; ++i) {
      std::string lenHex;
      for (size_t v = inner.size() / 2;; v >>= 7) {
        char buf[3];
        snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
        lenHex += buf;
        if (v < 0x80) break;
      }
      inner = "8202" + lenHex + inner;
    }
    return inner;
  };
  std::string deep = nested(101), deepGroup;
  for (int i = 0; i < 101; ++i) deepGroup += "9b06";
  for (int i = 0; i < 101; ++i) deepGroup += "9c06";
  const std::vector<Case> cases = {
      {"truncated varint", "08ff", "truncated varint at byte 1"},
      {"truncated tag", "ff", "truncated varint at byte 0"},
      {"varint over 10 bytes", "08ffffffffffffffffffff01", "varint longer than 10 bytes at byte 1"},
      {"length past the end", "72056162", "length 5 past the end at byte 1"},
      {"huge length", "72ffffffff0f", "past the end at byte 1"},
      {"nested length past the end", "8a01030801", "length 3 past the end at byte 2"},
      {"inner length past its message", "8a01030a050000000000", "length 5 past the end at byte 4"},
      {"wire type 6", "0e00", "invalid wire type 6 at byte 0"},
      {"wire type 7", "0f00", "invalid wire type 7 at byte 0"},
      {"field number 0", "0000", "invalid field number 0 at byte 0"},
      {"end group without start", "0c", "end of group 1 without its start at byte 0"},
      {"group not closed", "0b0801", "group 1 is not closed"},
      {"group closed by another number", "0b14", "end of group 2 without its start at byte 1"},
      {"truncated fixed32", "3d0102", "truncated fixed32 value at byte 1"},
      {"truncated fixed64", "4101020304050607", "truncated fixed64 value at byte 1"},
      {"truncated varint inside packed", "920102ffff", "truncated varint at byte 3"},
      {"partial double inside packed", "ba0103000000", "truncated fixed64 value at byte 3"},
      {"map entry past the end", "c201030a0561", "length 5 past the end at byte 4"},
      {"invalid UTF-8 in proto3 string", "7202c328", "invalid UTF-8 in string field 'name'"},
      {"overlong UTF-8", "7202c080", "invalid UTF-8"},
      {"UTF-8 surrogate", "7203eda080", "invalid UTF-8"},
      {"invalid UTF-8 in a map key", "c20104" "0a02c328", "invalid UTF-8 in string field 'key'"},
      {"nesting deeper than the bound", deep, "nesting deeper than 100"},
      {"unknown groups deeper than the bound", deepGroup, "nesting deeper than 100"},
  };
  for (const auto& c : cases) {
    SetString("input", c.hex);
    std::string error = Run(R"(
      local t, err = pb.decode("game.test.AllKinds", assert(pb.fromhex(input)))
      assert(t == nil and type(err) == "string", "decoded")
      result = err
    )");
    ASSERT_EQ(error, "") << c.what;
    EXPECT_NE(GetString("result").find(c.error), std::string::npos) << c.what << " gave: " << GetString("result");
  }
  // one level less than the bound decodes
  SetString("input", nested(100));
  EXPECT_EQ(Run("assert(pb.decode('game.test.AllKinds', pb.fromhex(input)))"), "");
}

TEST_F(Pb, TolerantReadsMatchProtobuf) {
  struct Case {
    const char* what;
    const char* hex;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"known field with another wire type is skipped", "0d010203040807", "{ i32 = 7 }"},
      {"unknown fields of every wire type are skipped",
       "980601" "99060102030405060708" "9a0602aabb" "9b0608019c06" "9d0601020304" "082a", "{ i32 = 42 }"},
      {"unpacked elements of a packed field", "900101900102900120", "{ packed_ints = { 1, 2, 32 } }"},
      {"packed elements of an unpacked field", "fa01020708", "{ unpacked = { 7, 8 } }"},
      {"packed and unpacked pieces append", "9201010590010692010107", "{ packed_ints = { 5, 6, 7 } }"},
      {"the last oneof member wins", "d80105e201026869", "{ chat = 'hi' }"},
      {"repeated message fields merge", "8a010208058a01021002", "{ card = { rank = 5, suit = 'SPADES' } }"},
      {"the last scalar wins", "08010802", "{ i32 = 2 }"},
      {"map entry without key and value", "ca0100c20100", "{ seats = { [0] = {} }, chips = { [''] = 0 } }"},
      {"a repeated map key keeps the last value", "c201050a01611001c201050a01611002", "{ chips = { a = 2 } }"},
      {"int32 as a 10-byte varint", "08ffffffffffffffffff01", "{ i32 = -1 }"},
      {"int32 as a 5-byte varint", "08ffffffff0f", "{ i32 = -1 }"},
      {"unknown enum number stays a number", "800107", "{ suit = 7 }"},
      {"any non-zero varint is true", "6802", "{ flag = true }"},
      {"empty input", "", "{}"},
  };
  ASSERT_EQ(Run("pb.option('no_default_values')"), "");
  for (const auto& c : cases) {
    SetString("input", c.hex);
    EXPECT_EQ(Run(std::string("local t, err = pb.decode('game.test.AllKinds', pb.fromhex(input)) "
                              "assert(t, err) check(t, ") +
                  c.expected + ")"),
              "")
        << c.what;
  }
  // proto2 strings carry any bytes
  EXPECT_EQ(Run("check(pb.decode('game.legacy.Legacy', '\\8\\1\\18\\2\\195\\40'), { id = 1, title = '\\195(' })"), "");
}

TEST_F(Pb, Introspection) {
  EXPECT_EQ(Run(R"(
    local function pack(...) return { n = select("#", ...), ... } end
    check(pack(pb.type("game.test.Card")), { n = 3, ".game.test.Card", "Card", "message" })
    check(pack(pb.type(".game.test.Suit")), { n = 3, ".game.test.Suit", "Suit", "enum" })
    check(pack(pb.type("game.test.AllKinds.ChipsEntry")), { n = 3, ".game.test.AllKinds.ChipsEntry", "ChipsEntry", "map" })
    assert(pb.type("game.test.Nope") == nil)

    local seen = {}
    for full, name, kind in pb.types() do seen[full] = kind end
    assert(seen[".game.test.AllKinds"] == "message" and seen[".game.legacy.Level"] == "enum")
    assert(seen[".game.legacy.Legacy.Extra"] == "message" and seen[".game.test.AllKinds.SeatsEntry"] == "map")

    check(pack(pb.field("game.test.AllKinds", "card")), { n = 6, "card", 17, ".game.test.Card", nil, "optional", nil })
    check(pack(pb.field("game.test.AllKinds", 28)), { n = 6, "chat", 28, "string", nil, "optional", "action" })
    check(pack(pb.field("game.legacy.Legacy", "level")), { n = 6, "level", 3, ".game.legacy.Level", "HIGH", "optional", nil })
    check(pack(pb.field("game.legacy.Legacy", "id")), { n = 6, "id", 1, "int32", nil, "required", nil })
    check(pack(pb.field("game.test.AllKinds", "tags")), { n = 6, "tags", 20, "string", nil, "repeated", nil })
    assert(pb.field("game.test.AllKinds", "nope") == nil and pb.field("game.test.Nope", "x") == nil)

    local names = {}
    for name, number in pb.fields("game.legacy.Legacy") do names[#names + 1] = name .. "=" .. number end
    assert(table.concat(names, " ") == "id=1 title=2 level=3 big=4 packed_nums=5 nums=6 extra=7 on=10 ratio=11 plain=12 raw=13",
           table.concat(names, " "))

    assert(pb.enum("game.test.Suit", "JOKER") == -1 and pb.enum(".game.test.Suit", 2) == "SPADES")
    assert(pb.enum("game.test.Suit", "CLUBS") == nil and pb.enum("game.test.Suit", 9) == nil)

    check(pb.defaults("game.test.Card"), { rank = 0, suit = "SUIT_NONE" })
    assert(not pcall(pb.defaults, "game.test.Nope"))
    assert(not pcall(pb.encode, "game.test.Nope", {}))
    assert(not pcall(pb.decode, "game.test.Nope", ""))
  )"),
            "");
}

TEST_F(Pb, LoadAndClear) {
  EXPECT_EQ(Run(R"(
    local ok, err = pb.load("\255\255")
    assert(ok == false and err:find("not a serialized descriptor set"), err)
    ok, err = pb.loadfile("/nonexistent/x.pb")
    assert(ok == false and err:find("cannot open /nonexistent/x.pb"), err)
    -- a failed load leaves what was loaded
    assert(pb.type("game.test.Card"))

    assert(pb.clear("game.test.Card") == true and pb.type("game.test.Card") == nil)
    assert(not pcall(pb.encode, "game.test.Card", {}))
    -- types that use a cleared type still work
    assert(pb.encode("game.test.AllKinds", { card = { rank = 1 } }) == "\138\1\2\8\1")
    assert(pb.clear("game.test.Card") == false)
    -- loading the file again brings the type back
    assert(pb.loadfile(DESCRIPTORS) and pb.type("game.test.Card"))

    pb.clear()
    assert(pb.type("game.test.AllKinds") == nil and pb.types()() == nil)
    assert(pb.loadfile(DESCRIPTORS) and pb.type(".game.test.AllKinds"))
  )"),
            "");
  // Files load in any order across calls, but a file whose import was never loaded does not build.
  TempDir dir("pc-pb");
  std::string cmd = std::string(PB_PROTOC) + " --proto_path=" + PB_PROTO_DIR + " --descriptor_set_out=" +
                    (dir / "main.pb") + " all_kinds.proto && " + PB_PROTOC + " --proto_path=" + PB_PROTO_DIR +
                    " --descriptor_set_out=" + (dir / "legacy.pb") + " legacy.proto";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  SetString("MAIN", dir / "main.pb");
  SetString("LEGACY", dir / "legacy.pb");
  EXPECT_EQ(Run(R"(
    pb.clear()
    local ok, err = pb.loadfile(MAIN)
    assert(ok == false and err:find("legacy.proto"), err)
    assert(pb.type("game.test.AllKinds") == nil)
    assert(pb.loadfile(LEGACY))
    assert(pb.loadfile(MAIN))
    assert(pb.decode("game.test.AllKinds", "\146\2\2\8\9").legacy.id == 9)
  )"),
            "");
}

TEST_F(Pb, HexHelpers) {
  EXPECT_EQ(Run(R"(
    assert(pb.tohex("\0\1\171\255") == "0001abff" and pb.tohex("") == "")
    assert(pb.fromhex("00 01 AB ff") == "\0\1\171\255" and pb.fromhex("") == "")
    local v, err = pb.fromhex("abc")
    assert(v == nil and err == "odd number of hex digits")
    v, err = pb.fromhex("0g")
    assert(v == nil and err == "not a hex digit at position 2")
  )"),
            "");
}

TEST_F(Pb, EveryStateHasItsOwnTypes) {
  lua_State* other = luaL_newstate();
  luaL_openlibs(other);
  lua_pushcfunction(other, luaopen_pb);
  lua_call(other, 0, 1);
  lua_setglobal(other, "pb");
  ASSERT_EQ(luaL_dostring(other, "assert(pb.type('game.test.Card') == nil) pb.option('enum_as_value')"), 0)
      << lua_tostring(other, -1);
  lua_close(other);
  EXPECT_EQ(Run("assert(pb.type('game.test.Card') and pb.decode('game.test.Card', '\\16\\1').suit == 'HEARTS')"), "");
}

}  // namespace

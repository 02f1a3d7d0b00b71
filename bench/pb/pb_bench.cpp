// Encode and decode of a table snapshot (nine seats, cards, a map of side pots) through the pb
// module, called from C as a script's call would reach it, and the same message serialized and
// parsed by libprotobuf's DynamicMessage. Prints both and the ratio of the times.
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/lua/pb/Pb.h"

namespace {

namespace gp = google::protobuf;

// Run once as a chunk whose single argument, read through `...`, is the descriptor file's path. It
// needs the global `pb` to be set already and leaves its results in the globals `message` and
// `bytes`, where the constructor below picks them up. Seats 3, 6 and 9 come out FOLDED, the other
// six PLAYING.
constexpr const char* kSetup = R"lua(
local descriptors = ...
assert(pb.loadfile(descriptors))
local seats = {}
for i = 1, 9 do
  seats[i] = { seat = i, uid = 100000000 + i * 7919, nick = "player" .. i, chips = 125000 * i, bet = 2000,
               status = i % 3 == 0 and "FOLDED" or "PLAYING", cards = { i, i + 13 },
               avatar = "https://cdn.example.invalid/avatar/" .. i .. ".png" }
end
message = { table_id = 4242, round = 3, small_blind = 1000, big_blind = 2000, seats = seats,
            board = { 5, 18, 31, 44, 51 }, pot = 180000, side_pots = { [1] = 50000, [2] = 12000 },
            dealer = 4, acting = 6, timeout = 14.5, notice = "Welcome to the table" }
bytes = pb.encode("bench.TableState", message)
)lua";

// Functions and values are held as registry references, so a timed loop fetches them by integer
// index with no global lookup, and the collector can't free them between runs.
struct Lua {
  lua_State* L = luaL_newstate();
  int encode = LUA_NOREF, decode = LUA_NOREF, message = LUA_NOREF, bytes = LUA_NOREF;
  std::string wire;

  Lua() {
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_pb);
    // Leaves the module table on top of the stack. Each luaL_ref pops just the field fetched
    // before it, so the table is on top again for the next lua_getfield, until lua_setglobal takes
    // it.
    lua_call(L, 0, 1);
    lua_getfield(L, -1, "encode");
    encode = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "decode");
    decode = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setglobal(L, "pb");
    if (luaL_loadstring(L, kSetup) != 0) throw std::runtime_error(lua_tostring(L, -1));
    lua_pushstring(L, PB_BENCH_DESCRIPTORS);
    if (lua_pcall(L, 1, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
    lua_getglobal(L, "message");
    message = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "bytes");
    size_t len;
    const char* s = lua_tolstring(L, -1, &len);
    // Copied with its explicit length, since encoded bytes may contain zeros, and before luaL_ref
    // pops the string that s points into.
    wire.assign(s, len);
    bytes = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~Lua() { lua_close(L); }
};

// Built on the first call and shared by the benchmarks, which call it ahead of their loops so that
// setup stays out of the timings.
Lua& TheLua() {
  static Lua lua;
  return lua;
}

// Member order matters: destruction runs in reverse, so the message goes before the factory that
// owns its prototype, and the factory before the pool holding the descriptors.
struct Dynamic {
  gp::DescriptorPool pool;
  gp::DynamicMessageFactory factory{&pool};
  std::unique_ptr<gp::Message> message;

  Dynamic() {
    std::ifstream in(PB_BENCH_DESCRIPTORS, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    gp::FileDescriptorSet set;
    if (!set.ParseFromString(data.str())) throw std::runtime_error("bad descriptor set");
    // BuildFile returns null when a file's imports aren't in the pool yet, so the set must list
    // dependencies first.
    for (const auto& f : set.file())
      if (!pool.BuildFile(f)) throw std::runtime_error("cannot build " + f.name());
    message.reset(factory.GetPrototype(pool.FindMessageTypeByName("bench.TableState"))->New());
    // Filling the message from the pb module's own bytes gives both sides the same content to
    // encode, and stops the run if libprotobuf can't read them.
    if (!message->ParseFromString(TheLua().wire)) throw std::runtime_error("peer cannot parse our bytes");
  }
};

Dynamic& TheDynamic() {
  static Dynamic d;
  return d;
}

void BM_Encode_Pb(benchmark::State& state) {
  Lua& lua = TheLua();
  lua_State* L = lua.L;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, lua.encode);
    lua_pushliteral(L, "bench.TableState");
    lua_rawgeti(L, LUA_REGISTRYINDEX, lua.message);
    if (lua_pcall(L, 2, 1, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    benchmark::DoNotOptimize(lua_tostring(L, -1));
    // lua_pcall replaced the function and its two arguments with one result; popping it keeps the
    // stack level however many iterations run.
    lua_pop(L, 1);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(lua.wire.size()));
}

void BM_Decode_Pb(benchmark::State& state) {
  Lua& lua = TheLua();
  lua_State* L = lua.L;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, lua.decode);
    lua_pushliteral(L, "bench.TableState");
    lua_rawgeti(L, LUA_REGISTRYINDEX, lua.bytes);
    // A call that succeeds but returns something other than a table also counts as a failure.
    if (lua_pcall(L, 2, 1, 0) != 0 || !lua_istable(L, -1)) {
      state.SkipWithError("decode failed");
      break;
    }
    lua_pop(L, 1);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(lua.wire.size()));
}

void BM_Encode_DynamicMessage(benchmark::State& state) {
  Dynamic& d = TheDynamic();
  std::string out;
  for (auto _ : state) {
    // Clearing keeps the capacity, so later iterations reuse the buffer.
    out.clear();
    d.message->SerializeToString(&out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TheLua().wire.size()));
}

void BM_Decode_DynamicMessage(benchmark::State& state) {
  Dynamic& d = TheDynamic();
  const std::string& wire = TheLua().wire;
  for (auto _ : state) {
    // a fresh message per decode, as the scripts get a fresh table
    std::unique_ptr<gp::Message> m(d.message->New());
    // The message is destroyed at the end of each pass, so its teardown is timed too.
    if (!m->ParseFromString(wire)) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(m.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wire.size()));
}

BENCHMARK(BM_Encode_Pb);
BENCHMARK(BM_Encode_DynamicMessage);
BENCHMARK(BM_Decode_Pb);
BENCHMARK(BM_Decode_DynamicMessage);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  // Stores seconds per iteration by function name: 0.5 s over 100,000 iterations becomes 5e-6,
  // printed later as 5.00 us. Aggregates and failed runs are skipped, and with repetitions the
  // last one stays.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        seconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* title, const std::string& ours, const std::string& peer) {
    auto o = reporter.seconds.find(ours), p = reporter.seconds.find(peer);
    // A benchmark that was filtered out or failed has no entry, so its pair prints no line.
    if (o == reporter.seconds.end() || p == reporter.seconds.end()) return;
    // Below 1 means pb is faster: 4 us against 8 us gives 0.50.
    std::printf("%-32s pb %8.2f us  DynamicMessage %8.2f us  ratio %.2f\n", title, o->second * 1e6,
                p->second * 1e6, o->second / p->second);
  };
  std::printf("\nmessage: %zu bytes\n", TheLua().wire.size());
  ratio("encode (table -> bytes)", "BM_Encode_Pb", "BM_Encode_DynamicMessage");
  ratio("decode (bytes -> table)", "BM_Decode_Pb", "BM_Decode_DynamicMessage");
  benchmark::Shutdown();
  return 0;
}

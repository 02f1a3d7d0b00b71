// The "pb" module for scripts: lua-protobuf (third_party/, see README.md in this folder), opened
// into a state with its companion modules and its schema compiler, and the host's way to hand a
// state a descriptor set.
#pragma once
#include <lua.hpp>

#include <string>
#include <string_view>

// lua-protobuf's openers (third_party/pb.c, C linkage). Each pushes its module's table.
extern "C" {
int luaopen_pb(lua_State* L);
int luaopen_pb_io(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_slice(lua_State* L);
int luaopen_pb_unsafe(lua_State* L);
}

namespace engine::lua::pb {

// Opens "pb", "pb.io", "pb.conv", "pb.buffer", "pb.slice" and "pb.unsafe" into package.loaded
// (in that order, "pb" first) and puts the schema compiler in package.preload["protoc"], so that
// `require "protoc"` compiles the embedded protoc.lua. Needs the standard libraries open.
void OpenLibraries(lua_State* L);

// Loads a serialized FileDescriptorSet (protoc --descriptor_set_out) into the state's "pb" with
// pb.load. False, with the reason in *error when given, if "pb" is not open or the bytes are not
// a descriptor set (pb.load's own rules decide what stays loaded then); the stack is left as found.
bool LoadDescriptorSet(lua_State* L, std::string_view bytes, std::string* error = nullptr);

// The text of third_party/protoc.lua.
std::string_view ProtocScript();

// The chunk name protoc.lua runs under (what its error messages and tracebacks show).
inline constexpr const char* kProtocChunkName = "=[pb] protoc.lua";

}  // namespace engine::lua::pb

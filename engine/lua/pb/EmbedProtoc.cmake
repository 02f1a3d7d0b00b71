# Writes OUT: a C++ file holding the text of IN (third_party/protoc.lua) as engine::lua::pb::ProtocScript().
file(READ "${IN}" text)
string(FIND "${text}" ")__protoc__\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the embedding delimiter")
endif()
file(WRITE "${OUT}.tmp" "// Generated from engine/lua/pb/third_party/protoc.lua by EmbedProtoc.cmake.
#include \"engine/lua/pb/Pb.h\"

namespace engine::lua::pb {

std::string_view ProtocScript() {
  static constexpr std::string_view text = R\"__protoc__(${text})__protoc__\";
  return text;
}

}  // namespace engine::lua::pb
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)

# Writes OUT: a C++ file holding every base script of DIR (FILES) under the asset folder PREFIX.
set(body "")
foreach(f IN LISTS FILES)
  file(READ "${DIR}/${f}" text)
  string(FIND "${text}" ")__script__\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${f} contains the embedding delimiter")
  endif()
  string(APPEND body "    {\"${PREFIX}/${f}\", R\"__script__(${text})__script__\"},\n")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from engine/lua/scripts by EmbedScripts.cmake.
#include <map>
#include \"engine/lua/BaseScripts.h\"

namespace engine::lua {
namespace {
const std::map<std::string, std::string, std::less<>>& Scripts() {
  static const std::map<std::string, std::string, std::less<>> scripts = {
${body}  };
  return scripts;
}
}  // namespace

const std::string* BaseScripts::Find(std::string_view assetPath) {
  auto it = Scripts().find(assetPath);
  return it == Scripts().end() ? nullptr : &it->second;
}

std::vector<std::string> BaseScripts::Paths() {
  std::vector<std::string> out;
  for (const auto& [path, text] : Scripts()) out.push_back(path);
  return out;
}

}  // namespace engine::lua
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)

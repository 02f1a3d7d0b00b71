// JSON from outside the process is parsed with a bound on its nesting: every array or object
// level costs the parser memory and stack, so a document of nothing but "[" would otherwise grow
// without limit long before it is found to be broken. The bound is checked by a scan over the
// text (no allocation) before the parser sees it.
#pragma once
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::json {

// Deep enough for every document the shell reads (lists, records, settings nest a handful of
// levels); far below what harms the parser.
constexpr std::size_t kMaxDepth = 64;

// True when no array or object in `text` is nested deeper than `maxDepth` levels (brackets in
// strings do not count). Says nothing else about the text being valid JSON.
bool DepthWithin(std::string_view text, std::size_t maxDepth = kMaxDepth);

// Parses without exceptions: a discarded value for broken JSON and for JSON nested deeper than
// `maxDepth`.
template <class Json = nlohmann::json>
Json ParseBounded(std::string_view text, std::size_t maxDepth = kMaxDepth) {
  if (!DepthWithin(text, maxDepth)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace engine::json

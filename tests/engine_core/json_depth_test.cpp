// The nesting bound on JSON read from outside.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/JsonDepth.h"

namespace {

TEST(JsonDepth, NestingIsCountedOutsideStringsOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxDepth;
    bool within;
  };
  // Depth means the most brackets open at once. {"a":[[1]]} reaches 3 and fails a limit of 2,
  // while [[1],[2],{"x":[3]}] peaks at 3 because each sibling closes before the next one opens.
  const Case cases[] = {
      {"flat", R"({"a":1,"b":[1,2]})", 2, true},
      {"one level too deep", R"({"a":[[1]]})", 2, false},
      {"siblings do not add up", R"([[1],[2],{"x":[3]}])", 3, true},
      {"brackets in strings", R"({"a":"[[[[{{{{"})", 1, true},
      {"escaped quote keeps the string open", R"(["\"[[["])", 1, true},
      {"escaped backslash ends it", R"(["\\",[[1]]])", 2, false},
      {"stray closers", "]]]}}[1]", 1, true},
      {"only openers", std::string(1 << 20, '['), 64, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine::json::DepthWithin(c.text, c.maxDepth), c.within);
  }
}

TEST(JsonDepth, ParseBoundedRefusesDeepAndBrokenDocuments) {
  std::string deep = std::string(16 << 20, '[');  // 16 MB of openers: refused by the scan, nothing built
  EXPECT_TRUE(engine::json::ParseBounded(deep).is_discarded());
  // 64 levels is the deepest nesting the default bound lets through; wrapping the same text in one
  // more pair makes 65 and must be discarded.
  std::string nested = std::string(64, '[') + std::string(64, ']');
  EXPECT_FALSE(engine::json::ParseBounded(nested).is_discarded());
  EXPECT_TRUE(engine::json::ParseBounded("[" + nested + "]").is_discarded());
  EXPECT_TRUE(engine::json::ParseBounded("{\"a\":").is_discarded());
  // The ordered type keeps keys as written, so "b" stays first; nlohmann's default type sorts its
  // keys and would give "a".
  auto ordered = engine::json::ParseBounded<nlohmann::ordered_json>(R"({"b":1,"a":2})");
  ASSERT_TRUE(ordered.is_object());
  EXPECT_EQ(ordered.begin().key(), "b");
}

}  // namespace

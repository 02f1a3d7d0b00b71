// Layer names both ways, the engine's own and the game's.
#include <gtest/gtest.h>

#include "engine/core/LayerMask.h"

namespace {

using engine::LayerMask;

TEST(LayerNames, BuiltInAndGameLayersByNameAndNumber) {
  // Layer names are static state shared by the whole process, so the test starts from a reset. The
  // reset at the end also proves that names given by the game are dropped.
  LayerMask::Reset();
  struct Case {
    const char* name;
    int layer;
  } cases[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5},
               {"ui", -1},     {"", -1},            {"Nope", -1}};
  // Lookup is case-sensitive and -1 means no such layer. The empty name must give -1 too, even
  // though unnamed layers read back as empty.
  for (const Case& c : cases) EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
  EXPECT_EQ(LayerMask::LayerToName(3), "") << "unnamed";
  EXPECT_EQ(LayerMask::LayerToName(32), "");
  EXPECT_EQ(LayerMask::LayerToName(-1), "");
  EXPECT_FALSE(LayerMask::SetLayerName(5, "Mine")) << "the engine's layers keep their names";
  EXPECT_FALSE(LayerMask::SetLayerName(32, "Mine"));
  EXPECT_TRUE(LayerMask::SetLayerName(9, "Effects"));
  EXPECT_EQ(LayerMask::NameToLayer("Effects"), 9);
  EXPECT_EQ(LayerMask::LayerToName(9), "Effects");
  LayerMask::Reset();
  EXPECT_EQ(LayerMask::NameToLayer("Effects"), -1);
}

}  // namespace

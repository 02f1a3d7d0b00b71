// Pools of inactive instances: made up front, handed out, taken back; templates that are scene
// objects and templates that are template assets.
#include "client/content/GameObjectPool.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Resets the world before and after each test, so the raw pointers made in SetUp hold for one test
// only. The chip is an active scene object with a child Face, which lets a test tell a copy of the
// whole hierarchy from a bare object.
class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::ResetWorld();
    clock = Time::UseManualClock();
    pool = GameObject::Create("Pool")->AddComponent<GameObjectPool>();
    chip = GameObject::Create("Chip");
    GameObject::Create("Face", chip->transform());
    parent = GameObject::Create("Table");
  }
  void TearDown() override { Player::ResetWorld(); }
  // Moves the manual clock on by a thirtieth of a second before the frame runs; destruction queued
  // during a test takes effect here.
  void Frame() {
    clock->Advance(1.0 / 30);
    Player::RunFrame();
  }
  std::shared_ptr<ManualClock> clock;
  GameObjectPool* pool = nullptr;
  GameObject* chip = nullptr;
  GameObject* parent = nullptr;
};

}  // namespace

TEST_F(Pool, PooledInstancesAreInactiveUnderThePoolAndTheTemplateKeepsItsState) {
  pool->AddPoolItem(chip, 3);
  pool->AddPoolItem(chip, 5);  // the same template again: ignored
  ASSERT_EQ(pool->Pools.size(), 1u);
  EXPECT_EQ(pool->CountPooled(chip), 3);
  EXPECT_TRUE(chip->activeSelf());
  ASSERT_EQ(pool->transform()->childCount(), 3);
  for (Transform* t : pool->transform()->children()) {
    EXPECT_FALSE(t->gameObject()->activeSelf());
    EXPECT_TRUE(t->Find("Face"));
  }
  pool->CreatePool(chip, 9);  // a pool exists already
  EXPECT_EQ(pool->CountPooled(chip), 3);
  pool->CreatePool(nullptr, 2);
  // A null template is dropped without a pool, so null never becomes a key.
  EXPECT_FALSE(pool->HasPool(nullptr));
}

TEST_F(Pool, SpawnTakesAPooledInstanceAndUnspawnPutsItBackFarAway) {
  pool->CreatePool(chip, 2);
  // Destroys one of the two entries behind the pool's back, so Spawn meets a dead entry and has to
  // go on to the next.
  GameObject* destroyed = pool->transform()->GetChild(0)->gameObject();
  DestroyImmediate(destroyed);  // skipped when handing out

  Quaternion turn = Quaternion::Euler(0, 0, 90);
  GameObject* a = pool->Spawn(chip, parent->transform(), {1, 2, 3}, turn);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->transform()->parent(), parent->transform());
  EXPECT_EQ(a->transform()->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(a->transform()->localRotation(), turn);
  EXPECT_EQ(a->transform()->localScale(), Vector3::one());
  EXPECT_TRUE(pool->IsSpawned(a));
  // Two were made, one was destroyed and one is handed out: 2 - 1 - 1 = 0, so the dead entry no
  // longer counts.
  EXPECT_EQ(pool->CountPooled(chip), 0);

  pool->Unspawn(a);
  EXPECT_FALSE(pool->IsSpawned(a));
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->transform()->parent(), pool->transform());
  EXPECT_EQ(a->transform()->position(), (Vector3{10000, 10000, 10000}));
  EXPECT_EQ(pool->CountPooled(chip), 1);
  EXPECT_EQ(pool->Spawn(chip), a);  // reused; no parent: a root at the origin
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_EQ(a->transform()->localPosition(), Vector3::zero());
}

TEST_F(Pool, EmptyPoolsRecordNewInstancesButTemplatesWithoutAPoolDoNot) {
  LogCapture log;
  // A pool of size 0 still exists. Spawn has to make a new instance and records it as spawned, so
  // Unspawn keeps it and the count goes from 0 to 1.
  pool->CreatePool(chip, 0);
  GameObject* made = pool->Spawn(chip, parent->transform(), {4, 5, 6});
  ASSERT_TRUE(made);
  EXPECT_TRUE(log.Has(LogType::Log, "SpawnInstantiate:Chip"));
  EXPECT_TRUE(pool->IsSpawned(made));
  EXPECT_EQ(made->transform()->localPosition(), (Vector3{4, 5, 6}));
  pool->Unspawn(made);
  EXPECT_EQ(pool->CountPooled(chip), 1);

  GameObject* other = GameObject::Create("Dice");
  // Without a pool the instance is not tracked, so Unspawn destroys it and makes no pool for its
  // template.
  GameObject* loose = pool->Spawn(other, parent->transform());
  ASSERT_TRUE(loose);
  EXPECT_TRUE(log.Has(LogType::Log, "SpawnInstantiate2:Dice"));
  EXPECT_FALSE(pool->IsSpawned(loose));
  // Taken before Unspawn, because the raw pointer can't be asked about its object once that is
  // destroyed.
  Ref<GameObject> looseRef(loose);
  pool->Unspawn(loose);
  EXPECT_FALSE(pool->HasPool(other));
  Frame();
  EXPECT_FALSE(looseRef.alive());  // destroyed at the end of the frame
  EXPECT_EQ(pool->Spawn(nullptr), nullptr);
}

TEST_F(Pool, TemplateAssetsPoolLikeSceneObjects) {
  // The pool is handed the bare pointer from get(), both as template and as key, so this local
  // keeps the asset alive for the whole test.
  auto tpl = std::make_shared<Template>("Cards/Card", Json::parse(R"({"name": "Card", "children": [{"name": "Pip"}]})"));
  pool->CreatePool(tpl.get(), 2);
  ASSERT_EQ(pool->CountPooled(tpl.get()), 2);
  for (Transform* t : pool->transform()->children()) EXPECT_FALSE(t->gameObject()->activeSelf());
  GameObject* card = pool->Spawn(tpl.get(), parent->transform());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->name(), "Card");
  EXPECT_TRUE(card->activeInHierarchy());
  EXPECT_TRUE(card->transform()->Find("Pip"));
  pool->Unspawn(card);
  // Two made, one out, one back: still 2, so Spawn used a pooled copy and made no extra one.
  EXPECT_EQ(pool->CountPooled(tpl.get()), 2);
}

// The render device seam: nothing is presented until a device is chosen; a chosen open device is
// presented to once at the very end of each frame, and asked for quads only when it wants them.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/null/NullRenderDevice.h"
#include "tests/engine_core/Recorder.h"

namespace {

using engine::render::DrawQuad;
using engine::render::NullRenderDevice;

// Destroys its target in Update: the present must see the frame's end, with the target gone.
class Destroyer : public engine::Behaviour {
 public:
  void Update() override {
    // Destroy leaves the target alive for the rest of the update; it goes in the frame's deferred
    // pass, so a present that ran too early would still find it.
    if (target) engine::Destroy(target);
  }
  engine::GameObject* target = nullptr;
};

class Presents : public coretest::EngineTest {
 protected:
  // The device and the source are engine-wide and the source captures this fixture, so both are
  // dropped before the base tears down; otherwise a later frame could call into a dead object.
  void TearDown() override {
    engine::render::SetRenderDevice(nullptr);
    engine::render::SetDrawListSource(nullptr);
    EngineTest::TearDown();
  }
  // A source of `n` quads that counts how often it was asked.
  void Source(int n) {
    engine::render::SetDrawListSource([this, n](std::vector<DrawQuad>& out) {
      ++asked;
      out.resize(size_t(n));
    });
  }
  int asked = 0;
};

TEST_F(Presents, TheNullDeviceIsTheDefaultAndIsNeverPresentedTo) {
  EXPECT_EQ(engine::render::renderDevice().name(), "null");
  EXPECT_FALSE(engine::render::hasRenderDevice());
  auto* builtIn = dynamic_cast<NullRenderDevice*>(&engine::render::renderDevice());
  ASSERT_NE(builtIn, nullptr);
  // Opened and wanting quads, so the one thing left to hold back a present is that no device was
  // chosen.
  builtIn->Open({});
  builtIn->set_wantsDrawList(true);
  Source(3);
  Frame();
  Frame();
  EXPECT_EQ(builtIn->frames(), 0);
  EXPECT_EQ(asked, 0) << "no draw list is built without a chosen device";
  // The built-in device outlives this test, so its state is put back for the tests that follow.
  builtIn->set_wantsDrawList(false);
  builtIn->Close();
}

TEST_F(Presents, AChosenOpenDeviceIsPresentedToEveryFrameAndGivenQuadsOnlyWhenItWantsThem) {
  auto device = std::make_shared<NullRenderDevice>();
  engine::render::SetRenderDevice(device);
  Source(4);
  EXPECT_TRUE(engine::render::hasRenderDevice());
  EXPECT_EQ(&engine::render::renderDevice(), device.get());
  Frame();
  EXPECT_EQ(device->frames(), 0) << "not open yet";

  engine::render::WindowSettings window{640, 480, "table", true};
  ASSERT_TRUE(device->Open(window));
  EXPECT_EQ(device->settings().title, "table");
  EXPECT_EQ(device->settings().width, 640);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(device->frames(), 3);
  EXPECT_FALSE(device->inFrame());
  EXPECT_EQ(device->submits(), 0);
  EXPECT_EQ(asked, 0) << "headless frames build no draw list";

  // The three earlier frames asked for nothing, so after two more the device counts 5 frames but 2
  // submits, and the source was asked twice.
  device->set_wantsDrawList(true);
  Frame();
  Frame();
  EXPECT_EQ(device->frames(), 5);
  EXPECT_EQ(device->submits(), 2);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(device->lastDrawListSize(), 4);
  Source(1);
  Frame();
  EXPECT_EQ(device->lastDrawListSize(), 1) << "the list is gathered afresh each frame";

  // The null device paints nothing, yet it returns an image of size 0 x 0 and not a null pointer.
  auto shot = device->ReadPixels();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), 0);
  EXPECT_EQ(shot->height(), 0);

  // The local shared pointer keeps the device alive after it is let go, so its count can still be
  // read: 3 + 2 + 1 = 6.
  engine::render::SetRenderDevice(nullptr);
  Frame();
  EXPECT_EQ(device->frames(), 6) << "let go of: no more presents";
  EXPECT_FALSE(engine::render::hasRenderDevice());
}

TEST_F(Presents, ThePresentComesAfterTheFramesDeferredDestruction) {
  auto device = std::make_shared<NullRenderDevice>();
  device->Open({});
  device->set_wantsDrawList(true);
  engine::render::SetRenderDevice(device);
  engine::GameObject* doomed = engine::GameObject::Create("doomed");
  engine::GameObject::Create("killer")->AddComponent<Destroyer>()->target = doomed;
  // The Ref turns false once its object is destroyed, which the raw pointer cannot show.
  engine::Ref<engine::GameObject> watch(doomed);
  bool goneAtPresent = false;
  // The source runs inside the present, which makes it the probe for that moment. It depends on
  // set_wantsDrawList(true) above: without it the source is not asked and the flag stays false.
  engine::render::SetDrawListSource([&](std::vector<DrawQuad>&) { goneAtPresent = !watch; });
  Frame();
  EXPECT_TRUE(goneAtPresent);
}

TEST(RenderDeviceFactory, KnowsItsDevicesAndRefusesOtherNames) {
  std::string error;
  for (const char* name : {"null", "soft", "sdl"}) {
    auto made = engine::render::CreateRenderDevice(name, &error);
    ASSERT_TRUE(made) << name;
    EXPECT_EQ(made->name(), name);
  }
  EXPECT_FALSE(engine::render::CreateRenderDevice("gl", &error));
  // The message lists the names in the order RenderDeviceNames gives them, so adding a device
  // means changing the loop, this text and the list below together.
  EXPECT_EQ(error, "unknown renderer 'gl' (known: null, soft, sdl)");
  EXPECT_EQ(engine::render::RenderDeviceNames(), (std::vector<std::string>{"null", "soft", "sdl"}));
}

}  // namespace

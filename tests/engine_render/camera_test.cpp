// Projection through scene cameras against values worked out by hand, and the camera lists.
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/core/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Render.h"
#include "tests/engine_core/Recorder.h"

using namespace engine;

namespace {

// Checks conversions between world, viewport and screen points, the pixel area a camera covers,
// the choice of main camera and loading from a template. Make places and turns a camera, and the
// tests compare its answers with values derived from an 800 x 600 screen. SetUp imposes that size
// because aspect and pixel positions depend on it, and TearDown puts the former one back.
class Cameras : public coretest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The screen size is static and outlives the fixture, so it has to be saved before it is
    // overwritten.
    savedW = Screen::width, savedH = Screen::height;
    Screen::width = 800, Screen::height = 600;  // aspect 4:3
  }
  void TearDown() override {
    Screen::width = savedW, Screen::height = savedH;
    EngineTest::TearDown();
  }
  static Camera* Make(const char* name, Vector3 at, Vector3 euler = {}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(at);
    go->transform()->set_eulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  int savedW = 0, savedH = 0;
};

void ExpectNear(Vector3 got, Vector3 want, const char* what) {
  // The tolerance absorbs float rounding. Depth is compared as closely as x and y, because the
  // inverse conversions start from it.
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

TEST_F(Cameras, ProjectPointsOrthographicAndPerspective) {
  Camera* ortho = Make("ortho", {0, 0, -10});
  ortho->orthographic = true;
  ortho->orthographicSize = 5;  // 10 units high, 13.33 wide
  Camera* persp = Make("persp", {0, 0, 0});
  persp->fieldOfView = 90;  // tan(45) = 1: at depth d the view is 2d high and 2d * 4/3 wide
  Camera* turned = Make("turned", {0, 0, 0}, {0, 90, 0});  // looks along +x; its right is -z
  turned->fieldOfView = 90;

  struct Case {
    const char* what;
    Camera* cam;
    // One point in three spaces; z of the last two is the distance ahead of the camera, negative
    // behind it. Ortho off centre: 0.5 + 2 / 13.33 = 0.65, times 800 is 520; 0.5 + 1 / 10 = 0.6,
    // times 600 is 360. Perspective at depth 4 sees 10.67 x 8 units, so 0.5 + 2 / 10.67 = 0.6875
    // and 0.5 + 1 / 8 = 0.625.
    Vector3 world, viewport, screen;
  } cases[] = {
      {"ortho centre", ortho, {0, 0, 0}, {0.5f, 0.5f, 10}, {400, 300, 10}},
      {"ortho off centre", ortho, {2, 1, 0}, {0.65f, 0.6f, 10}, {520, 360, 10}},
      {"ortho behind", ortho, {0, -5, -12}, {0.5f, 0, -2}, {400, 0, -2}},
      {"perspective", persp, {2, 1, 4}, {0.6875f, 0.625f, 4}, {550, 375, 4}},
      {"perspective corner", persp, {-8.0f / 3, -2, 2}, {0, 0, 2}, {0, 0, 2}},
      {"turned", turned, {5, 0, -1}, {0.575f, 0.5f, 5}, {460, 300, 5}},
  };
  for (const Case& c : cases) {
    ExpectNear(c.cam->WorldToViewportPoint(c.world), c.viewport, c.what);
    ExpectNear(c.cam->WorldToScreenPoint(c.world), c.screen, c.what);
    // The way back needs the depth in z: under perspective one viewport x, y matches a different
    // world point at each depth.
    ExpectNear(c.cam->ViewportToWorldPoint(c.viewport), c.world, c.what);
    ExpectNear(c.cam->ScreenToWorldPoint(c.screen), c.world, c.what);
    ExpectNear(c.cam->ScreenToViewportPoint(c.screen), c.viewport, c.what);
  }
}

TEST_F(Cameras, RectAndTargetTextureDecideThePixels) {
  Camera* cam = Make("cam", {0, 0, -10});
  cam->orthographic = true;
  cam->set_rect({0.5f, 0, 0.5f, 1});  // the right half: 400 x 600, aspect 2:3
  EXPECT_EQ(cam->pixelRect(), Rect(400, 0, 400, 600));
  // Screen points include the rect's offset: 400 + 400 / 2 = 600.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {600, 300, 10}, "centre of the right half");
  // The view is 10 units high by default, so 10 * 2/3 = 6.67 wide; 5/3 is a quarter of that,
  // giving 0.5 + 0.25.
  ExpectNear(cam->WorldToViewportPoint({5.0f / 3, 0, 0}), {0.75f, 0.5f, 10}, "2:3 aspect");

  // The rect spans x -1..2 and y 0.5..3.5; cut to 0..1 that leaves the full width and the upper
  // half.
  cam->set_rect({-1, 0.5f, 3, 3});
  EXPECT_EQ(cam->rect(), Rect(0, 0.5f, 1, 0.5f)) << "kept inside the screen";

  struct Target final : Texture {
    int width() const override { return 256; }
    int height() const override { return 128; }
  };
  // Back to the full rect, so that the pixel size below is the target's own, 256 x 128, and no
  // longer the screen's.
  cam->set_rect({0, 0, 1, 1});
  cam->targetTexture = std::shared_ptr<Texture>(std::make_shared<Target>());
  EXPECT_EQ(cam->pixelRect(), Rect(0, 0, 256, 128));
  EXPECT_FLOAT_EQ(cam->aspect(), 2);
}

TEST_F(Cameras, MainIsTheFirstEnabledTaggedCameraAndAllAreByDepth) {
  Camera* a = Make("a", {});
  Camera* b = Make("b", {});
  Camera* c = Make("c", {});
  EXPECT_EQ(Camera::main(), nullptr) << "nothing tagged";
  b->gameObject()->set_tag("MainCamera");
  c->gameObject()->set_tag("MainCamera");
  // b comes before c in both creation and tagging. c takes over only when b is disabled.
  EXPECT_EQ(Camera::main(), b);
  b->set_enabled(false);
  EXPECT_EQ(Camera::main(), c);
  c->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);

  c->gameObject()->SetActive(true);
  // Lower depth comes first in the list, so c goes ahead of a although it was created later.
  a->depth = 3, c->depth = -2;
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{c, a})) << "b is disabled";
  DestroyImmediate(c->gameObject());
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a}));
}

TEST_F(Cameras, TemplatesCarryCameraFields) {
  // The template names its component by the string "Camera", so the type has to be registered
  // before the JSON is instantiated.
  render::RegisterComponents();
  GameObject* go = InstantiateJson(Json::parse(R"({"name": "Cam", "tag": "MainCamera", "components": [
      {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 3.5, "depth": 2,
       "rect": [0, 0, 0.5, 1], "clearFlags": 2, "renderingPath": 1, "backgroundColor": [1, 0, 0, 1]}}]})"));
  ASSERT_TRUE(go);
  auto* cam = go->GetComponent<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_TRUE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 3.5f);
  EXPECT_EQ(cam->rect(), Rect(0, 0, 0.5f, 1));
  // The template gives enums as numbers: 2 is read as SolidColor, and 1 on the next line as
  // Forward.
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->renderingPath, RenderingPath::Forward);
  EXPECT_EQ(cam->backgroundColor, Color(1, 0, 0, 1));
  EXPECT_EQ(Camera::main(), cam);
  EXPECT_EQ(go->GetComponentByName("Camera"), cam);
}

}  // namespace

// A scene camera: where the world is seen from and how it maps to the screen. Headless nothing is
// drawn, but the projection is real, so scripts can turn world positions into screen positions
// and back. The camera looks along its object's forward axis (+z); its transform's scale plays no
// part. Viewport coordinates run 0..1 across the camera's rect, screen coordinates are pixels
// from the bottom left; the z of a point is its distance in front of the camera along forward.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Held.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
enum class RenderingPath { UsePlayerSettings = -1, VertexLit = 0, Forward = 1, DeferredLighting = 2, DeferredShading = 3 };

class Camera final : public Behaviour {
 public:
  Camera();
  ~Camera() override;
  std::string TypeName() const override { return "Camera"; }
  bool WantsUpdate() const override { return false; }

  float depth = -1;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  int cullingMask = -1;        // layers seen: bit n for layer n
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
  RenderingPath renderingPath = RenderingPath::UsePlayerSettings;

  // The part of the screen (or target texture) drawn into, normalised; kept inside 0..1.
  Rect rect() const { return rect_; }
  void set_rect(Rect r);
  // Drawing into a texture instead of the screen (none: the screen).
  Held<Texture> targetTexture;

  Rect pixelRect() const;  // rect in pixels of the screen or the target texture
  float pixelWidth() const { return pixelRect().width; }
  float pixelHeight() const { return pixelRect().height; }
  float aspect() const;    // width / height of the pixel rect

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;

  // The first enabled camera (in creation order) on an active object tagged "MainCamera", or none.
  static Camera* main();
  // Every enabled camera on an active object, by depth (creation order among equal depths).
  static std::vector<Camera*> allCameras();

 private:
  Rect rect_{0, 0, 1, 1};
};

}  // namespace engine

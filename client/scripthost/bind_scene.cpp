// The engine's scene kinds in the table "engine": cameras, audio sources, colliders and the 2D
// trigger physics, shaders, materials, renderers, particle systems with their modules and value
// ranges, the rendering path and the tracked-reference base.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/scripthost/LuaBinds.h"
#include "engine/core/TrackedReference.h"
#include "engine/lua/Held.h"
#include "engine/media/AudioSource.h"
#include "engine/media/FieldTables.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/FieldTables.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/FieldTables.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

namespace luabind {
namespace {
// Setter arguments that take the short forms scripts write: a number for a constant curve, a
// Color for a one-colour gradient, as well as the range objects themselves.
struct CurveArg {
  engine::MinMaxCurve curve;
};
struct GradientArg {
  engine::MinMaxGradient gradient;
};
}  // namespace
}  // namespace luabind

namespace engine::lua {
template <>
struct Stack<luabind::CurveArg> {
  static bool Is(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TNUMBER || Stack<engine::MinMaxCurve>::Is(L, idx);
  }
  static luabind::CurveArg Get(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) return {engine::MinMaxCurve(static_cast<float>(lua_tonumber(L, idx)))};
    return {Stack<engine::MinMaxCurve>::Get(L, idx)};
  }
};
template <>
struct Stack<luabind::GradientArg> {
  static bool Is(lua_State* L, int idx) { return Stack<Color>::Is(L, idx) || Stack<engine::MinMaxGradient>::Is(L, idx); }
  static luabind::GradientArg Get(lua_State* L, int idx) {
    if (Stack<Color>::Is(L, idx)) return {engine::MinMaxGradient(Stack<Color>::Get(L, idx))};
    return {Stack<engine::MinMaxGradient>::Get(L, idx)};
  }
};
}  // namespace engine::lua

namespace luabind {
namespace {

using engine::Vector2;
using engine::Vector3;

// a == b for tracked references: the same tracked thing, whichever handle copies they are.
int TrackedEq(lua_State* L) {
  auto* a = engine::lua::BoxedPointer<engine::TrackedReference>(L, 1);
  auto* b = engine::lua::BoxedPointer<engine::TrackedReference>(L, 2);
  lua_pushboolean(L, a && b && *a == *b);
  return 1;
}

void RegisterCamera(engine::lua::Binder& b) {
  using engine::Camera;
  // engine.RenderingPath.UsePlayerSettings (-1), VertexLit, Forward, DeferredLighting, DeferredShading
  b.Enum<engine::RenderingPath>("RenderingPath")
      .Value("UsePlayerSettings", engine::RenderingPath::UsePlayerSettings)
      .Value("VertexLit", engine::RenderingPath::VertexLit)
      .Value("Forward", engine::RenderingPath::Forward)
      .Value("DeferredLighting", engine::RenderingPath::DeferredLighting)
      .Value("DeferredShading", engine::RenderingPath::DeferredShading);
  // engine.CameraClearFlags.Skybox (1), SolidColor, Depth, Nothing
  b.Enum<engine::CameraClearFlags>("CameraClearFlags")
      .Value("Skybox", engine::CameraClearFlags::Skybox)
      .Value("SolidColor", engine::CameraClearFlags::SolidColor)
      .Value("Depth", engine::CameraClearFlags::Depth)
      .Value("Nothing", engine::CameraClearFlags::Nothing);

  b.Class<Camera, engine::Behaviour>("Camera")
      // The field table (engine/render/FieldTables.h): cam.depth, orthographicSize (half the view
      // height), fieldOfView (vertical degrees), nearClipPlane, farClipPlane: number;
      // cam.orthographic: boolean; cam.cullingMask: layer bits; cam.clearFlags: CameraClearFlags;
      // cam.backgroundColor: Color; cam.renderingPath: RenderingPath; cam.rect: Rect, normalised
      // (kept inside 0..1)
      .FieldsFrom()
      // cam.pixelRect: Rect in pixels (read-only)
      .Getter("pixelRect", &Camera::pixelRect)
      // cam.pixelWidth, pixelHeight, aspect: number (read-only)
      .Getter("pixelWidth", &Camera::pixelWidth)
      .Getter("pixelHeight", &Camera::pixelHeight)
      .Getter("aspect", &Camera::aspect)
      // cam.targetTexture: Texture or nil (nil: the screen; script-only: render textures are made by
      // scripts)
      .Field("targetTexture", &Camera::targetTexture)
      // cam:WorldToScreenPoint(v), ScreenToWorldPoint(v), WorldToViewportPoint(v),
      // ViewportToWorldPoint(v), ScreenToViewportPoint(v), ViewportToScreenPoint(v) -> Vector3
      // (screen: pixels from the bottom left; viewport: 0..1; z: distance in front of the camera)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      // Camera.main: the first enabled camera tagged "MainCamera", or nil
      .StaticGetter("main", [] { return Camera::main(); })
      // Camera.allCameras: {Camera, ...} of the enabled cameras by depth; Camera.allCamerasCount
      .StaticGetter("allCameras", [] { return Camera::allCameras(); })
      .StaticGetter("allCamerasCount", [] { return static_cast<int>(Camera::allCameras().size()); });
}

void RegisterAudio(engine::lua::Binder& b) {
  using engine::AudioSource;
  b.Class<AudioSource, engine::Behaviour>("AudioSource")
      // src.clip: AudioClip or nil (script-only: clips are loaded by scripts)
      .Field("clip", &AudioSource::clip)
      // The field table (engine/media/FieldTables.h): src.volume: 0..1; src.pitch: -3..3; src.loop,
      // mute, playOnAwake: boolean
      .FieldsFrom()
      // src.time: seconds into the clip (script-only: the play position); src.isPlaying: boolean (read-only)
      .Property("time", &AudioSource::time, &AudioSource::set_time)
      .Getter("isPlaying", &AudioSource::isPlaying)
      // src:Play(), src:Stop(), src:Pause(), src:UnPause()
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      // src:PlayOneShot(clip[, volumeScale])
      .Method("PlayOneShot",
              [](AudioSource& s, engine::Held<engine::AudioClip> c, float v) { s.PlayOneShot(std::move(c), v); })
      .Method("PlayOneShot", [](AudioSource& s, engine::Held<engine::AudioClip> c) { s.PlayOneShot(std::move(c)); });
}

void RegisterPhysics(engine::lua::Binder& b) {
  using engine::Bounds;
  b.Class<Bounds>("Bounds")
      // Bounds.New(center, size)
      .Factory([](Vector3 c, Vector3 s) { return Bounds{c, s}; })
      // bounds.center, size, extents, min, max: Vector3 (read-only)
      .Getter("center", [](const Bounds& x) { return x.center; })
      .Getter("size", [](const Bounds& x) { return x.size; })
      .Getter("extents", &Bounds::extents)
      .Getter("min", &Bounds::min)
      .Getter("max", &Bounds::max)
      // bounds:Contains(point), bounds:Intersects(other) -> boolean
      .Method("Contains", &Bounds::Contains)
      .Method("Intersects", &Bounds::Intersects);

  using engine::Collider;
  b.Class<Collider, engine::Behaviour>("Collider")
      // The field table (engine/physics/FieldTables.h): col.isTrigger: boolean
      .FieldsFrom()
      // col.bounds: Bounds in world space (read-only; empty when disabled)
      .Getter("bounds", &Collider::bounds);
  b.Class<engine::BoxCollider, Collider>("BoxCollider")
      // The field table: box.center, box.size: Vector3 in the object's local space
      .FieldsFrom();

  using engine::Collider2D;
  b.Callback<engine::Delegate<Collider2D*>>("TriggerDelegate2D");
  b.Class<Collider2D, engine::Behaviour>("Collider2D")
      // The field table: col.isTrigger: boolean; col.offset: Vector2 (local)
      .FieldsFrom()
      // col:OverlapPoint(point) -> boolean
      .Method("OverlapPoint", &Collider2D::OverlapPoint)
      // col.onTriggerEnter2D, col.onTriggerExit2D: TriggerDelegate2D, called with the other
      // collider (nil for a destroyed one) when a trigger contact of this collider starts or ends
      // (script-only: handlers)
      .Field("onTriggerEnter2D", &Collider2D::triggerEntered)
      .Field("onTriggerExit2D", &Collider2D::triggerExited);
  b.Class<engine::BoxCollider2D, Collider2D>("BoxCollider2D")
      // The field table: box.size: Vector2
      .FieldsFrom();
  b.Class<engine::CircleCollider2D, Collider2D>("CircleCollider2D")
      // The field table: circle.radius: number
      .FieldsFrom();

  using engine::Physics2D;
  b.Class<Physics2D>("Physics2D")
      // Physics2D.OverlapPoint(point) -> Collider2D or nil
      .Static("OverlapPoint", [](Vector2 p) { return Physics2D::OverlapPoint(p); })
      // Physics2D.OverlapCircleAll(center, radius) -> {Collider2D, ...}; OverlapCircle -> the first or nil
      .Static("OverlapCircleAll", [](Vector2 c, float r) { return Physics2D::OverlapCircleAll(c, r); })
      .Static("OverlapCircle", [](Vector2 c, float r) { return Physics2D::OverlapCircle(c, r); });
}

void RegisterRender(engine::lua::Binder& b) {
  using engine::Material;
  using engine::Shader;
  b.Class<Shader, engine::Object>("Shader")
      // Shader.Find(name) -> Shader (the same object for the same name; nil for "")
      .Static("Find", [](const std::string& name) { return Shader::Find(name); })
      // shader.renderQueue: number; shader.isSupported: boolean (read-only)
      .Getter("renderQueue", &Shader::renderQueue)
      .Getter("isSupported", &Shader::isSupported);

  b.Class<Material, engine::Object>("Material")
      // Material.New(shader) -> Material; Material.New(material) -> a copy of it
      .Factory([](std::shared_ptr<Shader> s) {
        if (!s) throw std::invalid_argument("a material needs a shader");
        return std::make_shared<Material>(std::move(s));
      })
      .Factory([](const Material& source) { return std::make_shared<Material>(source); })
      // mat.shader: Shader (setting nil is ignored); mat.renderQueue: number (-1: the shader's)
      .Property("shader", &Material::shader, &Material::set_shader)
      .Property("renderQueue", &Material::renderQueue, &Material::set_renderQueue)
      // mat.color: Color; mat.mainTexture: Texture or nil
      .Field("color", &Material::color)
      .Field("mainTexture", &Material::mainTexture);

  using engine::Renderer;
  b.Class<Renderer, engine::Component>("Renderer")
      // The field table (engine/render/FieldTables.h): r.enabled: boolean; r.sortingOrder: number;
      // r.sortingLayerName: text
      .FieldsFrom()
      // r.isVisible: boolean (read-only)
      .Getter("isVisible", &Renderer::isVisible)
      // Script-only (files name a shader instead): r.sharedMaterial: Material or nil; r.material: this renderer's own copy (made on first read)
      .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial)
      .Property("material", &Renderer::material, &Renderer::set_material)
      // r.sharedMaterials, r.materials: {Material, ...} (materials: this renderer's own copies)
      .Property("sharedMaterials", [](Renderer& r) { return r.sharedMaterials(); }, &Renderer::set_sharedMaterials)
      .Property("materials", &Renderer::materials, &Renderer::set_materials);
}

void RegisterParticles(engine::lua::Binder& b) {
  using engine::MinMaxCurve;
  using engine::MinMaxGradient;
  using engine::ParticleSystem;
  using engine::ParticleSystemCurveMode;
  using engine::ParticleSystemGradientMode;
  // engine.ParticleSystemCurveMode.Constant, Curve, TwoCurves, TwoConstants
  b.Enum<ParticleSystemCurveMode>("ParticleSystemCurveMode")
      .Value("Constant", ParticleSystemCurveMode::Constant)
      .Value("Curve", ParticleSystemCurveMode::Curve)
      .Value("TwoCurves", ParticleSystemCurveMode::TwoCurves)
      .Value("TwoConstants", ParticleSystemCurveMode::TwoConstants);
  // engine.ParticleSystemGradientMode.Color, Gradient, TwoGradients, TwoColors, RandomColor
  b.Enum<ParticleSystemGradientMode>("ParticleSystemGradientMode")
      .Value("Color", ParticleSystemGradientMode::Color)
      .Value("Gradient", ParticleSystemGradientMode::Gradient)
      .Value("TwoGradients", ParticleSystemGradientMode::TwoGradients)
      .Value("TwoColors", ParticleSystemGradientMode::TwoColors)
      .Value("RandomColor", ParticleSystemGradientMode::RandomColor);

  b.Class<ParticleSystem, engine::Behaviour>("ParticleSystem")
      // ps.main: ParticleSystem.MainModule; ps.emission: ParticleSystem.EmissionModule (handles:
      // writing their fields changes the system)
      .Getter("main", &ParticleSystem::main)
      .Getter("emission", &ParticleSystem::emission)
      // ps:Play(), ps:Stop(), ps:Pause(), ps:Clear(); ps:Simulate(t[, withChildren[, restart]])
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop)
      .Method("Pause", &ParticleSystem::Pause)
      .Method("Clear", &ParticleSystem::Clear)
      .Method("Simulate", [](ParticleSystem& p, float t, bool, bool restart) { p.Simulate(t, restart); })
      .Method("Simulate", [](ParticleSystem& p, float t, bool) { p.Simulate(t); })
      .Method("Simulate", [](ParticleSystem& p, float t) { p.Simulate(t); })
      // ps.isPlaying, isPaused, isStopped, isEmitting: boolean; ps.particleCount: number;
      // ps.time: seconds into the cycle (read-only)
      .Getter("isPlaying", &ParticleSystem::isPlaying)
      .Getter("isPaused", &ParticleSystem::isPaused)
      .Getter("isStopped", &ParticleSystem::isStopped)
      .Getter("isEmitting", &ParticleSystem::isEmitting)
      .Getter("particleCount", &ParticleSystem::particleCount)
      .Getter("time", &ParticleSystem::time);

  b.Class<engine::TrackedReference>("TrackedReference").Metamethod("__eq", &TrackedEq);

  b.BeginNamespace("ParticleSystem");
  b.Class<MinMaxCurve>("MinMaxCurve")
      // ParticleSystem.MinMaxCurve.New([constant]) or New(min, max)
      .Factory([](float min, float max) { return MinMaxCurve(min, max); })
      .Factory([](float c) { return MinMaxCurve(c); })
      .Factory([] { return MinMaxCurve(); })
      // curve.mode: ParticleSystemCurveMode; curve.constant (sets both), constantMin, constantMax
      .Field("mode", &MinMaxCurve::mode)
      .Property("constant", &MinMaxCurve::constant, &MinMaxCurve::set_constant)
      .Field("constantMin", &MinMaxCurve::constantMin)
      .Field("constantMax", &MinMaxCurve::constantMax)
      // curve:Evaluate(time[, lerp]) -> number (two constants without lerp: their middle)
      .Method("Evaluate", [](const MinMaxCurve& c, float t, float lerp) { return c.Evaluate(t, lerp); })
      .Method("Evaluate", [](const MinMaxCurve& c, float t) { return c.Evaluate(t); });
  b.Class<MinMaxGradient>("MinMaxGradient")
      // ParticleSystem.MinMaxGradient.New(color) or New(min, max)
      .Factory([](engine::Color lo, engine::Color hi) { return MinMaxGradient(lo, hi); })
      .Factory([](engine::Color c) { return MinMaxGradient(c); })
      // g.mode: ParticleSystemGradientMode; g.color (sets both), colorMin, colorMax: Color
      .Field("mode", &MinMaxGradient::mode)
      .Property("color", &MinMaxGradient::color, &MinMaxGradient::set_color)
      .Field("colorMin", &MinMaxGradient::colorMin)
      .Field("colorMax", &MinMaxGradient::colorMax)
      // g:Evaluate(time[, lerp]) -> Color
      .Method("Evaluate", [](const MinMaxGradient& g, float t, float lerp) { return g.Evaluate(t, lerp); })
      .Method("Evaluate", [](const MinMaxGradient& g, float t) { return g.Evaluate(t); });

  using Main = ParticleSystem::MainModule;
  b.Class<Main, engine::TrackedReference>("MainModule")
      // main.duration: seconds; main.loop, playOnAwake: boolean; main.maxParticles: number;
      // main.simulationSpeed: number
      .Property("duration", &Main::duration, &Main::set_duration)
      .Property("loop", &Main::loop, &Main::set_loop)
      .Property("playOnAwake", &Main::playOnAwake, &Main::set_playOnAwake)
      .Property("maxParticles", &Main::maxParticles, &Main::set_maxParticles)
      .Property("simulationSpeed", &Main::simulationSpeed, &Main::set_simulationSpeed)
      // main.startLifetime, startSpeed, startSize: MinMaxCurve (a number sets a constant)
      .Property("startLifetime", &Main::startLifetime, [](Main& m, CurveArg a) { m.set_startLifetime(a.curve); })
      .Property("startSpeed", &Main::startSpeed, [](Main& m, CurveArg a) { m.set_startSpeed(a.curve); })
      .Property("startSize", &Main::startSize, [](Main& m, CurveArg a) { m.set_startSize(a.curve); })
      // main.startColor: MinMaxGradient (a Color sets one colour)
      .Property("startColor", &Main::startColor, [](Main& m, GradientArg a) { m.set_startColor(a.gradient); })
      .Metamethod("__eq", &TrackedEq);
  using Emission = ParticleSystem::EmissionModule;
  b.Class<Emission, engine::TrackedReference>("EmissionModule")
      // emission.enabled: boolean; emission.rateOverTime: MinMaxCurve (a number sets a constant)
      .Property("enabled", &Emission::enabled, &Emission::set_enabled)
      .Property("rateOverTime", &Emission::rateOverTime, [](Emission& e, CurveArg a) { e.set_rateOverTime(a.curve); })
      .Metamethod("__eq", &TrackedEq);
  b.EndNamespace();
}

}  // namespace

void RegisterEngineScene(engine::lua::Binder& b) {
  RegisterCamera(b);
  RegisterAudio(b);
  RegisterPhysics(b);
  RegisterRender(b);
  RegisterParticles(b);
}

}  // namespace luabind

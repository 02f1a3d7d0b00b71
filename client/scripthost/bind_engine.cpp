// The engine's kinds in the table "engine" (beside the value types engine.Vector2/3, Quaternion,
// Color and Rect of the binding layer's base scripts): objects, components, behaviours, transforms,
// scene objects, templates, images, sounds, text assets, the application, time, the screen and
// the platform enumerations. The animation types are registered on first use.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/scripthost/LuaBinds.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Texture.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/media/AudioClip.h"
#include "engine/media/Texture2D.h"
#include "engine/net/WebRequest.h"

namespace luabind {

bool IsOfType(const engine::lua::detail::Runtime& rt, const engine::Component& c, const std::string& typeName) {
  if (c.TypeName() == typeName) return true;
  for (const auto* cls = rt.Find(typeid(c)); cls; cls = cls->base)
    if (cls->name == typeName || cls->qualified == typeName) return true;
  return false;
}

namespace {

using engine::Component;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

// The first component of the object that is a `typeName`.
Component* ComponentByName(const engine::lua::detail::Runtime& rt, const GameObject& go, const std::string& typeName) {
  for (const auto& c : go.components())
    if (IsOfType(rt, *c, typeName)) return c.get();
  return nullptr;
}

void CollectByName(const engine::lua::detail::Runtime& rt, const Transform* t, const std::string& typeName,
                   bool includeInactive, std::vector<Component*>& out) {
  const GameObject* go = t->gameObject();
  if (!includeInactive && !go->activeInHierarchy()) return;
  for (const auto& c : go->components())
    if (IsOfType(rt, *c, typeName)) out.push_back(c.get());
  for (const Transform* child : t->children()) CollectByName(rt, child, typeName, includeInactive, out);
}

Component* AddByName(GameObject& go, const std::string& typeName) {
  const engine::ComponentType* type = engine::ComponentRegistry::Find(typeName);
  if (!type || !type->make) throw std::invalid_argument("no component type named " + typeName);
  return go.AddComponent(type->make());
}

void RegisterObjects(engine::lua::Binder& b) {
  const engine::lua::detail::Runtime* rt = &b.runtime();
  b.Class<engine::Object>("Object")
      // obj.name: text
      .Property("name", [](engine::Object& o) { return o.name(); },
                [](engine::Object& o, std::string n) { o.set_name(std::move(n)); })
      // obj:GetInstanceID() -> number
      .Method("GetInstanceID", [](engine::Object& o) { return o.GetInstanceID(); })
      // obj:GetTypeName() -> the engine's type name ("GameObject", "UILabel", ...)
      .Method("GetTypeName", [](engine::Object& o) { return o.TypeName(); })
      // Object.Destroy(obj) (at the end of the frame), Object.DestroyImmediate(obj)
      .Static("Destroy", [](engine::Object* o) { engine::Destroy(o); })
      .Static("DestroyImmediate", [](engine::Object* o) { engine::DestroyImmediate(o); })
      // Object.Instantiate(go[, parent]) -> a copy of the scene object
      .Static("Instantiate", [](GameObject* original, Transform* parent) { return engine::Instantiate(original, parent); })
      .Static("Instantiate", [](GameObject* original) { return engine::Instantiate(original); });

  b.Class<Component, engine::Object>("Component")
      // c.gameObject: GameObject; c.transform: Transform (read-only)
      .Getter("gameObject", &Component::gameObject)
      .Getter("transform", &Component::transform)
      // c:GetComponent(typeName) -> a component of the same object or nil
      .Method("GetComponent", [rt](Component& c, const std::string& t) { return ComponentByName(*rt, *c.gameObject(), t); });

  b.Class<engine::Behaviour, Component>("Behaviour")
      // b.enabled: boolean
      .Property("enabled", &engine::Behaviour::enabled, &engine::Behaviour::set_enabled)
      // b.isActiveAndEnabled: boolean (read-only)
      .Getter("isActiveAndEnabled", &engine::Behaviour::isActiveAndEnabled);

  b.Class<Transform, Component>("Transform")
      // t.parent: Transform or nil (setting it keeps the world position)
      .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p, true); })
      // t:SetParent(p[, worldPositionStays])
      .Method("SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); })
      .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p, true); })
      // t.childCount: number (read-only); t:GetChild(i) -> Transform (zero-based; raises out of range)
      .Getter("childCount", &Transform::childCount)
      .Method("GetChild",
              [](Transform& t, int i) {
                if (i < 0 || i >= t.childCount()) throw std::out_of_range("child index " + std::to_string(i));
                return t.GetChild(i);
              })
      // t:Find(path) -> Transform or nil; t.root: Transform (read-only); t:IsChildOf(other) -> boolean
      .Method("Find", [](Transform& t, const std::string& path) { return t.Find(path); })
      .Getter("root", [](Transform& t) { return t.root(); })
      .Method<&Transform::IsChildOf>("IsChildOf")
      // t:GetSiblingIndex(), t:SetSiblingIndex(i), t:SetAsFirstSibling(), t:SetAsLastSibling()
      .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
      .Method<&Transform::SetSiblingIndex>("SetSiblingIndex")
      .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      // t.localPosition, position, localScale, localEulerAngles, eulerAngles: Vector3;
      // t.localRotation, rotation: Quaternion; t.lossyScale: Vector3 (read-only)
      .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property("position", &Transform::position, &Transform::set_position)
      .Property("localScale", &Transform::localScale, &Transform::set_localScale)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
      .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
      .Property("rotation", &Transform::rotation, &Transform::set_rotation)
      .Getter("lossyScale", &Transform::lossyScale)
      // t:TransformPoint(v), t:InverseTransformPoint(v) -> Vector3; t:Translate(v)
      .Method<&Transform::TransformPoint>("TransformPoint")
      .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
      .Method<&Transform::Translate>("Translate");

  b.Class<GameObject, engine::Object>("GameObject")
      // GameObject.New([name]) -> GameObject
      .Factory([](const std::string& name) { return GameObject::Create(name); })
      .Factory([] { return GameObject::Create(); })
      // GameObject.Find(nameOrPath) -> GameObject or nil
      .Static("Find", [](const std::string& path) { return GameObject::Find(path); })
      // GameObject.Destroy(go)
      .Static("Destroy", [](GameObject* go) { engine::Destroy(go); })
      // go.transform: Transform (read-only)
      .Getter("transform", &GameObject::transform)
      // go.activeSelf, go.activeInHierarchy: boolean (read-only); go:SetActive(on)
      .Getter("activeSelf", [](GameObject& g) { return g.activeSelf(); })
      .Getter("activeInHierarchy", &GameObject::activeInHierarchy)
      .Method("SetActive", [](GameObject& g, bool on) { g.SetActive(on); })
      // go.layer: number; go.tag: text
      .Property("layer", &GameObject::layer, &GameObject::set_layer)
      .Property("tag", [](GameObject& g) { return g.tag(); }, [](GameObject& g, std::string t) { g.set_tag(std::move(t)); })
      // go:GetComponent(typeName) -> component or nil
      .Method("GetComponent", [rt](GameObject& g, const std::string& t) { return ComponentByName(*rt, g, t); })
      // go:GetComponentInChildren(typeName[, includeInactive]) -> component or nil;
      // go:GetComponentsInChildren(typeName[, includeInactive]) -> {component, ...}
      .Method("GetComponentInChildren",
              [rt](GameObject& g, const std::string& t, bool inactive) -> Component* {
                std::vector<Component*> all;
                CollectByName(*rt, g.transform(), t, inactive, all);
                return all.empty() ? nullptr : all.front();
              })
      .Method("GetComponentInChildren",
              [rt](GameObject& g, const std::string& t) -> Component* {
                std::vector<Component*> all;
                CollectByName(*rt, g.transform(), t, false, all);
                return all.empty() ? nullptr : all.front();
              })
      .Method("GetComponentsInChildren",
              [rt](GameObject& g, const std::string& t, bool inactive) {
                std::vector<Component*> all;
                CollectByName(*rt, g.transform(), t, inactive, all);
                return all;
              })
      .Method("GetComponentsInChildren",
              [rt](GameObject& g, const std::string& t) {
                std::vector<Component*> all;
                CollectByName(*rt, g.transform(), t, false, all);
                return all;
              })
      // go:AddComponent(typeName) -> the new component (raises for an unknown type name)
      .Method("AddComponent", &AddByName);

  b.Class<engine::Template, engine::Object>("Template")
      // tpl.path: text (read-only)
      .Getter("path", [](engine::Template& t) { return t.path(); });
  b.Class<engine::TextAsset, engine::Object>("TextAsset")
      // asset.text, asset.bytes: text (read-only)
      .Getter("text", [](engine::TextAsset& t) { return t.text(); })
      .Getter("bytes", [](engine::TextAsset& t) { return t.bytes(); });
  b.Class<engine::Texture, engine::Object>("Texture")
      // tex.width, tex.height: number (read-only)
      .Getter("width", [](engine::Texture& t) { return t.width(); })
      .Getter("height", [](engine::Texture& t) { return t.height(); });
  b.Class<engine::Texture2D, engine::Texture>("Texture2D")
      // Texture2D.New(width, height): transparent black
      .Factory([](int w, int h) {
        if (w <= 0 || h <= 0 || w > engine::Texture2D::kMaxSide || h > engine::Texture2D::kMaxSide)
          throw std::invalid_argument("texture size out of range");
        return std::make_shared<engine::Texture2D>(w, h);
      })
      // tex:LoadImage(bytes) -> boolean; tex:EncodeToPNG() -> bytes; tex:EncodeToJPG([quality]) -> bytes
      .Method("LoadImage", [](engine::Texture2D& t, const std::string& bytes) { return t.LoadImage(bytes); })
      .Method("EncodeToPNG", &engine::Texture2D::EncodeToPNG)
      .Method("EncodeToJPG", [](engine::Texture2D& t, int q) { return t.EncodeToJPG(q); })
      .Method("EncodeToJPG", [](engine::Texture2D& t) { return t.EncodeToJPG(); });
  // ImageConversion.LoadImage(tex, bytes) -> boolean; EncodeToPNG(tex), EncodeToJPG(tex[, quality]) -> bytes
  struct ImageConversion {};
  b.Class<ImageConversion>("ImageConversion")
      .Static("LoadImage", [](engine::Texture2D& t, const std::string& bytes) { return t.LoadImage(bytes); })
      .Static("EncodeToPNG", [](engine::Texture2D& t) { return t.EncodeToPNG(); })
      .Static("EncodeToJPG", [](engine::Texture2D& t, int q) { return t.EncodeToJPG(q); })
      .Static("EncodeToJPG", [](engine::Texture2D& t) { return t.EncodeToJPG(); });
  b.Class<engine::AudioClip, engine::Object>("AudioClip")
      // clip.length (seconds), samples, channels, frequency: number (read-only)
      .Getter("length", &engine::AudioClip::length)
      .Getter("samples", &engine::AudioClip::samples)
      .Getter("channels", &engine::AudioClip::channels)
      .Getter("frequency", &engine::AudioClip::frequency);
}

void RegisterResources(engine::lua::Binder& b) {
  using engine::Resources;
  b.Class<Resources>("Resources")
      // Resources.Load(path) -> the built-in asset (template, text, texture, sound) or nil
      .Static("Load", [](const std::string& path) { return Resources::Load(path); })
      // Resources.UnloadUnusedAssets()
      .Static("UnloadUnusedAssets", &Resources::UnloadUnusedAssets);
}

void RegisterRuntime(engine::lua::Binder& b) {
  using engine::Application;
  using engine::RuntimePlatform;
  // engine.RuntimePlatform.Android .. OSXPlayer
  b.Enum<RuntimePlatform>("RuntimePlatform")
      .Value("Android", RuntimePlatform::Android)
      .Value("IPhonePlayer", RuntimePlatform::IPhonePlayer)
      .Value("WindowsPlayer", RuntimePlatform::WindowsPlayer)
      .Value("LinuxPlayer", RuntimePlatform::LinuxPlayer)
      .Value("OSXPlayer", RuntimePlatform::OSXPlayer);
  using engine::NetworkReachability;
  // engine.NetworkReachability.NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork
  b.Enum<NetworkReachability>("NetworkReachability")
      .Value("NotReachable", NetworkReachability::NotReachable)
      .Value("ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork)
      .Value("ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork);

  b.Class<Application>("Application")
      // Application.dataPath, persistentDataPath, streamingAssetsPath, temporaryCachePath,
      // productName, version, identifier, systemLanguage: text (read-only)
      .StaticGetter("dataPath", &Application::dataPath)
      .StaticGetter("persistentDataPath", &Application::persistentDataPath)
      .StaticGetter("streamingAssetsPath", &Application::streamingAssetsPath)
      .StaticGetter("temporaryCachePath", &Application::temporaryCachePath)
      .StaticGetter("productName", &Application::productName)
      .StaticGetter("version", &Application::version)
      .StaticGetter("identifier", &Application::identifier)
      .StaticGetter("systemLanguage", &Application::systemLanguage)
      // Application.platform: RuntimePlatform; isMobilePlatform, isDebugBuild, isPaused: boolean;
      // internetReachability: NetworkReachability (read-only)
      .StaticGetter("platform", &Application::platform)
      .StaticGetter("isMobilePlatform", &Application::isMobilePlatform)
      .StaticGetter("isDebugBuild", &Application::isDebugBuild)
      .StaticGetter("isPaused", &Application::isPaused)
      .StaticGetter("internetReachability", &Application::internetReachability)
      // Application.targetFrameRate, sleepTimeout: number
      .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::set_targetFrameRate)
      .StaticProperty("sleepTimeout", &Application::sleepTimeout, &Application::set_sleepTimeout)
      // Application.Quit([exitCode])
      .Static("Quit", [](int code) { Application::Quit(code); })
      .Static("Quit", [] { Application::Quit(); });

  using engine::Time;
  b.Class<Time>("Time")
      // Time.deltaTime, unscaledDeltaTime, time, unscaledTime, realtimeSinceStartup: seconds;
      // Time.frameCount: number (read-only)
      .StaticGetter("deltaTime", &Time::deltaTime)
      .StaticGetter("unscaledDeltaTime", &Time::unscaledDeltaTime)
      .StaticGetter("time", &Time::time)
      .StaticGetter("unscaledTime", &Time::unscaledTime)
      .StaticGetter("realtimeSinceStartup", &Time::realtimeSinceStartup)
      .StaticGetter("frameCount", &Time::frameCount)
      // Time.timeScale: number (negative counts as 0)
      .StaticProperty("timeScale", &Time::timeScale, &Time::set_timeScale);

  using engine::Screen;
  using engine::ScreenOrientation;
  // engine.ScreenOrientation.Portrait (1), PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation
  b.Enum<ScreenOrientation>("ScreenOrientation")
      .Value("Portrait", ScreenOrientation::Portrait)
      .Value("PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown)
      .Value("LandscapeLeft", ScreenOrientation::LandscapeLeft)
      .Value("LandscapeRight", ScreenOrientation::LandscapeRight)
      .Value("AutoRotation", ScreenOrientation::AutoRotation);
  b.Class<Screen>("Screen")
      // Screen.width, Screen.height: pixels; Screen.dpi (read-only)
      .StaticGetter("width", [] { return Screen::width; })
      .StaticGetter("height", [] { return Screen::height; })
      .StaticGetter("dpi", [] { return Screen::dpi; })
      // Screen.orientation: ScreenOrientation
      .StaticField("orientation", &Screen::orientation);
}

void RegisterWebRequest(engine::lua::Binder& b) {
  using engine::net::WebRequest;
  b.Class<WebRequest>("WebRequest")
      // WebRequest.Get(url), WebRequest.Head(url), WebRequest.Post(url, bytes[, contentType]) -> a
      // request not yet sent
      .Static("Get", [](const std::string& url) { return WebRequest::Get(url); })
      .Static("Head", [](const std::string& url) { return WebRequest::Head(url); })
      .Static("Post", [](const std::string& url, engine::net::Bytes body, const std::string& type) {
        return WebRequest::Post(url, std::move(body), type);
      })
      .Static("Post", [](const std::string& url, engine::net::Bytes body) { return WebRequest::Post(url, std::move(body)); })
      // req.url, req.method: text (read-only); req.timeout: seconds
      .Getter("url", [](WebRequest& r) { return r.url(); })
      .Getter("method", [](WebRequest& r) { return r.method(); })
      .Property("timeout", &WebRequest::timeout, &WebRequest::set_timeout)
      // req:SetRequestHeader(name, value) -> boolean (false for a name or value that is not allowed)
      .Method("SetRequestHeader", [](WebRequest& r, const std::string& n, const std::string& v) {
        return r.SetRequestHeader(n, v);
      })
      // req.isDone, isNetworkError, isHttpError: boolean; req.error, text, finalUrl: text;
      // req.responseCode: number; req.downloadProgress: 0..1 (read-only)
      .Getter("isDone", &WebRequest::isDone)
      .Getter("isNetworkError", &WebRequest::isNetworkError)
      .Getter("isHttpError", &WebRequest::isHttpError)
      .Getter("error", [](WebRequest& r) { return r.error(); })
      .Getter("text", &WebRequest::text)
      .Getter("finalUrl", [](WebRequest& r) { return r.finalUrl(); })
      .Getter("responseCode", [](WebRequest& r) { return static_cast<double>(r.responseCode()); })
      .Getter("downloadProgress", &WebRequest::downloadProgress)
      // req:GetResponseHeader(name) -> text or nil
      .Method("GetResponseHeader", [](WebRequest& r, const std::string& n) { return r.GetResponseHeader(n); });
}

void RegisterAnimation(engine::lua::Binder& b) {
  // The animation types are registered on first use.
  using namespace engine::anim;
  b.Lazy<TrackEntry>("TrackEntry", [](engine::lua::ClassBuilder<TrackEntry>& c) {
    // entry.trackIndex: number; entry.animationName: text; entry.loop: boolean (read-only)
    c.Getter("trackIndex", [](const TrackEntry& e) { return e.trackIndex; })
        .Getter("animationName", [](const TrackEntry& e) { return e.animationName; })
        .Getter("loop", [](const TrackEntry& e) { return e.loop; });
  });
  b.Lazy<AnimationState>("AnimationState", [](engine::lua::ClassBuilder<AnimationState>& c) {
    // state:SetAnimation(track, name, loop) -> TrackEntry or nil
    c.Method("SetAnimation", &AnimationState::SetAnimation)
        // state:AddAnimation(track, name, loop, delay) -> TrackEntry or nil
        .Method("AddAnimation", &AnimationState::AddAnimation)
        // state:ClearTracks()
        .Method("ClearTracks", &AnimationState::ClearTracks)
        // state:GetCurrent(track) -> TrackEntry or nil
        .Method("GetCurrent", &AnimationState::GetCurrent);
  });
  // The clip animation component and its states and clips.
  b.Lazy<AnimationClip, engine::Object>("AnimationClip", [](engine::lua::ClassBuilder<AnimationClip>& c) {
    // clip.length: seconds
    c.Property("length", &AnimationClip::length, &AnimationClip::set_length)
        // clip:SampleAnimation(go, time): poses the object's tree at that time
        .Method("SampleAnimation", [](AnimationClip& a, engine::GameObject* go, float t) { a.SampleAnimation(go, t); })
        // AnimationClip.Load(path) -> a clip of the built-in store or nil
        .Static("Load", [](const std::string& path) { return AnimationClip::Load(path); });
  });
  b.Lazy<AnimationClipState>("AnimationClipState", [](engine::lua::ClassBuilder<AnimationClipState>& c) {
    // st.name: text; st.clip: AnimationClip; st.length: seconds (read-only)
    c.Getter("name", [](AnimationClipState& st) { return st.name(); })
        .Getter("clip", &AnimationClipState::clip)
        .Getter("length", &AnimationClipState::length)
        // st.time: seconds; st.speed, st.weight: number; st.enabled: boolean; st.normalizedTime: 0..1
        .Field("time", &AnimationClipState::time)
        .Field("speed", &AnimationClipState::speed)
        .Field("weight", &AnimationClipState::weight)
        .Field("enabled", &AnimationClipState::enabled)
        .Property("normalizedTime", &AnimationClipState::normalizedTime, &AnimationClipState::set_normalizedTime)
        // st.wrapMode: number (0 default, 1 once, 2 loop, 4 ping-pong, 8 clamp forever)
        .Field("wrapMode", &AnimationClipState::wrapMode);
  });
  b.Lazy<Animation, engine::Behaviour>("Animation", [](engine::lua::ClassBuilder<Animation>& c) {
    // anim:Play([name]) -> boolean; anim:Stop([name]); anim:IsPlaying([name]) -> boolean; anim:Sample()
    c.Method("Play", [](Animation& a, const std::string& n) { return a.Play(n); })
        .Method("Play", [](Animation& a) { return a.Play(); })
        .Method("Stop", [](Animation& a, const std::string& n) { a.Stop(n); })
        .Method("Stop", [](Animation& a) { a.Stop(); })
        .Method("IsPlaying", [](Animation& a, const std::string& n) { return a.IsPlaying(n); })
        .Method("IsPlaying", [](Animation& a) { return a.IsPlaying(); })
        .Method("Sample", &Animation::Sample)
        // anim.isPlaying: boolean (read-only)
        .Getter("isPlaying", &Animation::isPlaying)
        // The field table (engine/anim/Animation.h): anim.playAutomatically: boolean; anim.wrapMode: number
        .FieldsFrom()
        // anim:GetState(name) -> AnimationClipState or nil; anim:GetClip(name) -> AnimationClip or nil;
        // anim:GetClipCount() -> number; anim:RemoveClip(name)
        .Method("GetState", &Animation::GetState)
        .Method("GetClip", &Animation::GetClip)
        .Method("GetClipCount", &Animation::GetClipCount)
        .Method("RemoveClip", [](Animation& a, const std::string& n) { a.RemoveClip(n); })
        // anim:AddClip(clip[, name]): clips the script loaded (AnimationClip.Load)
        .Method("AddClip", [](Animation& a, std::shared_ptr<AnimationClip> clip, const std::string& n) {
          a.AddClip(std::move(clip), n);
        })
        .Method("AddClip", [](Animation& a, std::shared_ptr<AnimationClip> clip) { a.AddClip(std::move(clip)); });
  });
  b.Lazy<SkeletonAnimation, engine::Behaviour>("SkeletonAnimation", [](engine::lua::ClassBuilder<SkeletonAnimation>& c) {
    // The field table (engine/anim/SkeletonAnimation.h): anim.animationName: text; anim.loop: boolean;
    // anim.timeScale: number
    c.FieldsFrom()
        // anim.state: AnimationState (read-only)
        .Getter("state", [](SkeletonAnimation& a) { return a.state(); })
        // anim:AnimationName() -> text; anim:HasAnimation(name) -> boolean
        .Method("AnimationName", &SkeletonAnimation::AnimationName)
        .Method("HasAnimation", &SkeletonAnimation::HasAnimation);
  });
}

}  // namespace

void RegisterEngine(engine::lua::Binder& b) {
  b.BeginNamespace("engine");
  RegisterObjects(b);
  RegisterResources(b);
  RegisterRuntime(b);
  RegisterWebRequest(b);
  RegisterAnimation(b);
  RegisterEngineScene(b);
  b.EndNamespace();
}

}  // namespace luabind

// Orrinet (settings and helpers), the shared handler types of KelvoraDelegates and the generic
// callback shapes of the System table.
#include <functional>
#include <string>

#include "client/base/AppConst.h"
#include "client/base/KelvoraDelegates.h"
#include "client/base/Util.h"
#include "client/scripthost/LuaBinds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/Collections.h"
#include "engine/net/WebRequest.h"

namespace luabind {

void RegisterOrrinet(engine::lua::Binder& b) {
  using Orrinet::AppConst;
  using Orrinet::Util;
  b.BeginNamespace("Orrinet");
  b.Class<Util>("Util")
      // Util.New()
      .Constructor<>()
      // Util.md5(text) -> lower-case hex
      .Static("md5", &Util::md5)
      // Util.md5file(path) -> lower-case hex (raises when the file cannot be read)
      .Static("md5file", &Util::md5file)
      // Util.ClearChild(transform): destroys every child of the transform
      .Static("ClearChild", &Util::ClearChild)
      // Util.ClearMemory()
      .Static("ClearMemory", &Util::ClearMemory)
      // Util.AppContentPath() / Util.AppContentPath(isCommon) -> folder text
      .Static("AppContentPath", [] { return Util::AppContentPath(); })
      .Static("AppContentPath", [](bool common) { return Util::AppContentPath(common); })
      // Util.GetBundleLocalPathByName(name), Util.GetVexmoorBundleLocalPath(name),
      // Util.GetVexmoorBundleStreamingPath(name) -> path text
      .Static("GetBundleLocalPathByName", &Util::GetBundleLocalPathByName)
      .Static("GetVexmoorBundleLocalPath", &Util::GetVexmoorBundleLocalPath)
      .Static("GetVexmoorBundleStreamingPath", &Util::GetVexmoorBundleStreamingPath)
      // Util.CheckEnvironment() -> boolean
      .Static("CheckEnvironment", &Util::CheckEnvironment)
      // Util.DataPath, HotUpdateInfoUrl, BundleDirectory, StreamingBundleDirectory, AssetDirectory,
      // LanguageDirectory, TempCachePath, CacheFilePath: text (read-only)
      .StaticGetter("DataPath", &Util::DataPath)
      .StaticGetter("HotUpdateInfoUrl", &Util::HotUpdateInfoUrl)
      .StaticGetter("BundleDirectory", &Util::BundleDirectory)
      .StaticGetter("StreamingBundleDirectory", &Util::StreamingBundleDirectory)
      .StaticGetter("AssetDirectory", &Util::AssetDirectory)
      .StaticGetter("LanguageDirectory", &Util::LanguageDirectory)
      .StaticGetter("TempCachePath", &Util::TempCachePath)
      .StaticGetter("CacheFilePath", &Util::CacheFilePath);
  b.Class<AppConst>("AppConst")
      // AppConst.New()
      .Constructor<>()
      // AppConst.DebugMode: boolean; UserId, SocketAddress: text; SocketPort: number
      .StaticField("DebugMode", &AppConst::DebugMode)
      .StaticField("UserId", &AppConst::UserId)
      .StaticField("SocketPort", &AppConst::SocketPort)
      .StaticField("SocketAddress", &AppConst::SocketAddress)
      // AppConst.AppName, LuaTempDir, ExtName, AppPrefix, WebUrl, FrameworkRoot: text (read-only)
      .StaticGetter("AppName", [] { return AppConst::AppName; })
      .StaticGetter("LuaTempDir", [] { return AppConst::LuaTempDir; })
      .StaticGetter("ExtName", [] { return AppConst::ExtName; })
      .StaticGetter("AppPrefix", [] { return AppConst::AppPrefix; })
      .StaticGetter("WebUrl", [] { return AppConst::WebUrl; })
      .StaticGetter("FrameworkRoot", &AppConst::FrameworkRoot);
  b.EndNamespace();
}

void RegisterSystem(engine::lua::Binder& b) {
  // The language library's kinds first (Object, Array, Type, Enum, String, Delegate, Null, the
  // collections), then the callback shapes.
  engine::lua::RegisterLanguageLibrary(b);
  b.BeginNamespace("System");
  // Action(fn), Action_int(fn), Action_bool(fn), Action_string(fn), Action_int_string(fn),
  // Predicate_int(fn), Comparison_int(fn), Func_int_int(fn), Func_bool(fn): host handlers made from
  // script functions.
  b.Callback<std::function<void()>>("Action");
  b.Callback<std::function<void(int)>>("Action_int");
  b.Callback<std::function<void(bool)>>("Action_bool");
  b.Callback<std::function<void(std::string)>>("Action_string");
  b.Callback<std::function<void(int, std::string)>>("Action_int_string");
  b.Callback<std::function<bool(int)>>("Predicate_int");
  b.Callback<std::function<int(int, int)>>("Comparison_int");
  b.Callback<std::function<int(int)>>("Func_int_int");
  b.Callback<std::function<bool()>>("Func_bool");
  // Action_WebRequest(fn(request)), Action_GameObject(fn(go)), Comparison_Transform(fn(a, b) -> number)
  b.Callback<std::function<void(const std::shared_ptr<engine::net::WebRequest>&)>>("Action_WebRequest");
  b.Callback<std::function<void(engine::GameObject*)>>("Action_GameObject");
  b.Callback<std::function<int(engine::Transform*, engine::Transform*)>>("Comparison_Transform");
  b.EndNamespace();
}

void RegisterDelegates(engine::lua::Binder& b) {
  b.BeginNamespace("KelvoraDelegates");
  // ObjectDelegate(fn(id, object)), BoolGameObjectDelegate(fn(id, flag, go)),
  // GameObjectDelegate(fn(id, go)); d + fn, d - fn, d(...)
  b.Callback<KelvoraDelegates::ObjectDelegate>("ObjectDelegate");
  b.Callback<KelvoraDelegates::BoolGameObjectDelegate>("BoolGameObjectDelegate");
  b.Callback<KelvoraDelegates::GameObjectDelegate>("GameObjectDelegate");
  b.Callback<KelvoraDelegates::MultiArgsDelegate>("MultiArgsDelegate");
  b.Callback<KelvoraDelegates::UIObjectHandle>("UIObjectHandle");
  b.Callback<KelvoraDelegates::UIObject2Handle>("UIObject2Handle");
  b.Callback<KelvoraDelegates::UIGameObjectVector2>("UIGameObjectVector2");
  b.Callback<KelvoraDelegates::UpdateProgressDelegate>("UpdateProgressDelegate");
  b.EndNamespace();
}

}  // namespace luabind

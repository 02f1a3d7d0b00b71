/*
 * Forwards push calls to one shared plugin, which is chosen by platform on first use and called by
 * each IPush component when it awakes.
 */
#include "client/services/IPush.h"

#include "engine/core/Application.h"
#include "engine/native/Java.h"

namespace Brennic {

namespace {
std::unique_ptr<IPushPluginBase> g_pushPlugin;
engine::native::AndroidJavaClass PushClass() { return engine::native::AndroidJavaClass(IPushPluginAndroid::kClass); }
}  // namespace

void IPushPluginAndroid::StartService() { PushClass().CallStatic("StartPushService"); }
void IPushPluginAndroid::SetAlias(const std::string& alias) { PushClass().CallStatic("SetAlias", alias); }
void IPushPluginAndroid::SetTags(const std::string& tags) { PushClass().CallStatic("SetTags", tags); }
void IPushPluginAndroid::DeleteTag(const std::string& tag) { PushClass().CallStatic("DeleteTag", tag); }

// The reference is valid until SetPlugin replaces the object, so callers should fetch it anew
// instead of keeping it.
IPushPluginBase& IPush::Plugin() {
  if (!g_pushPlugin) {
    if (engine::Application::platform() == engine::RuntimePlatform::Android)
      g_pushPlugin = std::make_unique<IPushPluginAndroid>();
    else
      g_pushPlugin = std::make_unique<IPushPluginBase>();
  }
  return *g_pushPlugin;
}

// Destroys the previous plugin. Passing null makes the next Plugin call build the platform default
// again. A replacement must be set before Awake to receive StartService.
void IPush::SetPlugin(std::unique_ptr<IPushPluginBase> plugin) { g_pushPlugin = std::move(plugin); }

void IPush::Awake() { Plugin().StartService(); }
void IPush::SetAlias(const std::string& alias) { Plugin().SetAlias(alias); }
void IPush::SetTags(const std::string& tags) { Plugin().SetTags(tags); }
void IPush::DeleteTag(const std::string& tag) { Plugin().DeleteTag(tag); }

}  // namespace Brennic

// The push-service component a scene may carry: when it is created it starts the push service;
// alias and tags are class-wide. It delegates to a plugin: IPushPluginBase does nothing (the
// platforms without the service), IPushPluginAndroid calls the app package's push plugin
// ("com.corvalith.nativetoolkit.Main") through the Java-object bridge with a fresh class handle
// each time; the plugin's errors reach the caller. The system uses the Android plugin on Android
// and the base elsewhere. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace Brennic {

class IPushPluginBase {
 public:
  virtual ~IPushPluginBase() = default;
  virtual void StartService() {}
  virtual void SetAlias(const std::string&) {}
  virtual void SetTags(const std::string&) {}
  virtual void DeleteTag(const std::string&) {}
};

class IPushPluginAndroid : public IPushPluginBase {
 public:
  static constexpr const char* kClass = "com.corvalith.nativetoolkit.Main";
  void StartService() override;
  void SetAlias(const std::string& alias) override;
  void SetTags(const std::string& tags) override;
  void DeleteTag(const std::string& tag) override;
};

class IPush : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "Brennic.IPush"; }
  bool WantsUpdate() const override { return false; }
  void Awake() override;  // starts the push service

  static void SetAlias(const std::string& alias);
  static void SetTags(const std::string& tags);
  static void DeleteTag(const std::string& tag);

  // The plugin every IPush uses (made on first use for the platform); tests may put their own.
  static IPushPluginBase& Plugin();
  static void SetPlugin(std::unique_ptr<IPushPluginBase> plugin);
};

}  // namespace Brennic

// The scene component that talks to the social SDK (engine/services/SocialSdk.h) and hands raw
// results back. It keeps one pending result callback per kind of request; a new request of a
// kind replaces the pending one, whose answer is then dropped. Found on "MobileToolkit" when that
// object exists, otherwise on a new "FacebookWrapper".
#pragma once
#include <functional>
#include <map>
#include <string>

#include "client/base/SingletonComponent.h"
#include "engine/media/Texture2D.h"
#include "engine/services/SocialSdk.h"

class FBWrapper final : public SingletonComponent<FBWrapper> {
 public:
  static constexpr const char* kTypeName = "FacebookWrapper";
  std::string TypeName() const override { return "FBWrapper"; }
  bool WantsUpdate() const override { return false; }
  static FBWrapper* Instance();

  enum class Kind { Init, Hide, LogIn, TextPost, LinkPost, ImageUpload, AppRequest, UserDetails, FeedShare };
  using Result = std::function<void(const std::string& raw)>;

  // Replaces the pending callback of `kind`; the returned callback delivers to it only while it
  // is still the pending one.
  Result Pending(Kind kind, Result callback);

  void UploadImage(const engine::Texture2D& image, const std::string& message, Result done);

 private:
  std::map<Kind, std::pair<int, Result>> pending_;
  int generation_ = 0;
};

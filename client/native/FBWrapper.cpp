/*
 * Hands out the component and guards its result callbacks. UploadImage registers its callback
 * through Pending and gives the wrapped one to the SDK, so a late answer to a replaced request is
 * dropped.
 */
#include "client/native/FBWrapper.h"

#include "client/base/Logger.h"
#include "engine/core/GameObject.h"

FBWrapper* FBWrapper::Instance() {
  if (!IsValid())
    if (engine::GameObject* mobile = engine::GameObject::Find("MobileToolkit")) {
      if (auto* w = mobile->GetComponent<FBWrapper>()) return w;
      return mobile->AddComponent<FBWrapper>();
    }
  return SingletonComponent<FBWrapper>::Instance();
}

FBWrapper::Result FBWrapper::Pending(Kind kind, Result callback) {
  // After two uploads numbered 1 and 2, the answer to 1 finds 2 stored and stops.
  int gen = ++generation_;
  pending_[kind] = {gen, std::move(callback)};
  engine::Ref<FBWrapper> self = this;
  return [self, kind, gen](const std::string& raw) {
    FBWrapper* w = self.get();
    if (!w) return;
    auto it = w->pending_.find(kind);
    if (it == w->pending_.end() || it->second.first != gen) return;  // replaced by a newer request
    Result done = std::move(it->second.second);
    // Erased before the call, so the callback can itself start a request of this kind.
    w->pending_.erase(it);
    if (done) done(raw);
  };
}

void FBWrapper::UploadImage(const engine::Texture2D& image, const std::string& message, Result done) {
  namespace svc = engine::services;
  Result result = Pending(Kind::ImageUpload, std::move(done));
  auto send = [png = image.EncodeToPNG(), message, result]() mutable {
    svc::SocialSdk::GraphUpload("me/photos", "image", "MyImage.png", std::move(png), {{"message", message}}, result);
  };
  if (svc::SocialSdk::IsLoggedIn()) {
    send();
    return;
  }
  Logger::Log("User not logged in!");
  // The refresh's answer is ignored: the upload goes out either way.
  svc::SocialSdk::RefreshCurrentAccessToken([send](const std::string&) mutable { send(); });
}

/*
 * Joins the paths and URLs from the current settings on every call and caches nothing.
 */
#include "client/base/AppConst.h"

#include "client/base/PokerConst.h"
#include "engine/core/Application.h"

namespace Orrinet {
std::string AppConst::FrameworkRoot() { return engine::Application::dataPath() + "/Orrinet"; }
}  // namespace Orrinet

std::string LocalHotfix::HotUpdateInfoUrl() {
  return HotUpdateURLProtocol + "://" + HotUpdateURLHost + "/" + HotUpdateURLPath + "/" + PokerConst::HotUpdateInfoFile;
}

// With ProjectName "PokerClient" and AppName "demo", the URL ends in "/PokerClient/Bundles/demo/".
std::string LocalHotfix::HotUpdateUrl() {
  return HotUpdateURLProtocol + "://" + HotUpdateURLHost + "/" + HotUpdateURLPath + "/" + ProjectName + "/Bundles/" +
         AppName + "/";
}

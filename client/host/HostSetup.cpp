#include "client/host/HostSetup.h"

#include "client/content/GameObjectPool.h"
#include "client/content/VersionManager.h"
#include "client/host/PokerClient.h"
#include "client/host/StartGame.h"
#include "client/localization/MultiLanguageChildUtil.h"
#include "client/net/http/NetWorkDetectionView.h"
#include "client/ui/LoadingView.h"
#include "client/ui/TipsManager.h"
#include "engine/anim/RealTimeAnimation.h"

void RegisterHostComponents() {
  engine::anim::RegisterComponents();
  PokerClient::RegisterType();
  StartGame::RegisterType();
  GameObjectPool::RegisterType();
  VersionManager::RegisterType();
  TipsView::RegisterType();
  LoadingView::RegisterType();
  Brennic::Net::NetWorkDetectionView::RegisterType();
  MultiLanguageChildUtil::RegisterType();
}

bool HostHitFatalError() { return PokerClient::fatalErrorShown; }

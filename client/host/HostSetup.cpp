#include "client/host/HostSetup.h"

#include "client/content/GameObjectPool.h"
#include "client/host/PokerClient.h"
#include "client/host/StartGame.h"
#include "engine/anim/SkeletonAnimation.h"

void RegisterHostComponents() {
  engine::anim::SkeletonAnimation::RegisterType();
  PokerClient::RegisterType();
  StartGame::RegisterType();
  GameObjectPool::RegisterType();
}

bool HostHitFatalError() { return PokerClient::fatalErrorShown; }

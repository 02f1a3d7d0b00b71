// The UI world of tests/support with a UI root and its camera made, the animation library's and
// the list and animation widgets' components besides the toolkit's, and the log lines kept for
// the tests to look into.
#pragma once
#include "client/ui/ListsComponents.h"
#include "engine/anim/RealTimeAnimation.h"
#include "tests/support/UiWorldTest.h"

namespace liststest {

class ListsFixture : public testsupport::UiWorldTest {
 protected:
  void SetUp() override {
    UiWorldTest::SetUp();
    engine::anim::RegisterComponents();
    RegisterListsComponents();
    KeepLog();
    MakeRoot();
  }
};

}  // namespace liststest

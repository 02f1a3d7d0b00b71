// The desktop's permission table: what an installed app holds, revoking, and requests answered
// as the user would.
#include <gtest/gtest.h>

#include "engine/native/Permissions.h"

namespace {

using engine::native::Permissions;

class PermissionTable : public ::testing::Test {
 protected:
  // The table is static and shared by the whole process, so it is reset on both sides of each
  // test.
  void SetUp() override { Permissions::Reset(); }
  void TearDown() override { Permissions::Reset(); }
};

TEST_F(PermissionTable, NetworkPermissionsAreHeldOthersAreNot) {
  // Names are compared exactly: the lower-case "internet" and the empty name are simply denied, as
  // is a permission that is not held.
  const std::pair<const char*, int> cases[] = {
      {"android.permission.INTERNET", Permissions::PERMISSION_GRANTED},
      {"android.permission.ACCESS_WIFI_STATE", Permissions::PERMISSION_GRANTED},
      {"android.permission.ACCESS_NETWORK_STATE", Permissions::PERMISSION_GRANTED},
      {"android.permission.CAMERA", Permissions::PERMISSION_DENIED},
      {"android.permission.internet", Permissions::PERMISSION_DENIED},
      {"", Permissions::PERMISSION_DENIED},
  };
  for (auto [name, want] : cases) EXPECT_EQ(Permissions::checkCallingOrSelfPermission(name), want) << name;
  // Android's own values, pinned because callers may compare with the plain numbers.
  EXPECT_EQ(Permissions::PERMISSION_GRANTED, 0);
  EXPECT_EQ(Permissions::PERMISSION_DENIED, -1);
}

TEST_F(PermissionTable, RequestsAreRecordedAndAnsweredAllowOrDeny) {
  // Internet is held from the start, so it has to be revoked before a request can show any effect.
  Permissions::Revoke(Permissions::kInternet);
  EXPECT_EQ(Permissions::checkCallingOrSelfPermission(Permissions::kInternet), Permissions::PERMISSION_DENIED);

  Permissions::set_allowRequests(false);
  Permissions::requestPermissions({Permissions::kInternet});
  EXPECT_EQ(Permissions::checkCallingOrSelfPermission(Permissions::kInternet), Permissions::PERMISSION_DENIED);

  Permissions::set_allowRequests(true);
  // One request may name several permissions; the answer applies to each, and it also brings back
  // the revoked one.
  Permissions::requestPermissions({Permissions::kInternet, "android.permission.CAMERA"});
  EXPECT_EQ(Permissions::checkCallingOrSelfPermission(Permissions::kInternet), Permissions::PERMISSION_GRANTED);
  EXPECT_EQ(Permissions::checkCallingOrSelfPermission("android.permission.CAMERA"), Permissions::PERMISSION_GRANTED);

  // One entry per call, not per permission, and the refused request is kept as well: two calls,
  // the second with two names.
  auto asked = Permissions::requests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::vector<std::string>{Permissions::kInternet});
  EXPECT_EQ(asked[1].size(), 2u);

  // Reset() clears the record of requests and drops the camera grant, while internet is held as at
  // the start.
  Permissions::Reset();
  EXPECT_TRUE(Permissions::requests().empty());
  EXPECT_EQ(Permissions::checkCallingOrSelfPermission("android.permission.CAMERA"), Permissions::PERMISSION_DENIED);
  EXPECT_EQ(Permissions::checkCallingOrSelfPermission(Permissions::kInternet), Permissions::PERMISSION_GRANTED);
}

}  // namespace

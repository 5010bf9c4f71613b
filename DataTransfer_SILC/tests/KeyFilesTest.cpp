// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/KeyFiles.h"

#include <gtest/gtest.h>

namespace Kestrova {
namespace {

TEST(KeyFiles, KeyPairLivesInTheDirectory) {
  const KeyPairPaths paths = KeyPairIn("/home/u/.kss-host");
  EXPECT_EQ(paths.publicKey, "/home/u/.kss-host/KSS-SILC-Keys.pub");
  EXPECT_EQ(paths.privateKey, "/home/u/.kss-host/KSS-SILC-Keys.prv");
}

TEST(KeyFiles, EveryServerHasItsOwnRecordInsideTheDirectory) {
  const struct {
    silc::client::ServerAddress server;
    const char* path;
  } cases[] = {
      {{"silc.example.net", 706}, "/k/KSS-SILC-Server.silc.example.net.706.pub"},
      {{"silc.example.net", 7000}, "/k/KSS-SILC-Server.silc.example.net.7000.pub"},
      {{"::1", 706}, "/k/KSS-SILC-Server.%3A%3A1.706.pub"},
      {{"../../etc/x", 706}, "/k/KSS-SILC-Server...%2F..%2Fetc%2Fx.706.pub"},
      {{"a_b", 706}, "/k/KSS-SILC-Server.a%5Fb.706.pub"},
      {{"a%5Fb", 706}, "/k/KSS-SILC-Server.a%255Fb.706.pub"},
  };
  for (const auto& c : cases) EXPECT_EQ(ServerKeyPath("/k", c.server), c.path) << c.server.host;
}

}  // namespace
}  // namespace Kestrova

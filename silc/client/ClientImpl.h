// SPDX-License-Identifier: Apache-2.0
// What a Client holds: the callbacks, the user's names, the key pair and the open connections.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "silc/client/Client.h"
#include "silc/client/NetConnection.h"
#include "silc/keys/KeyPair.h"

namespace silc::client {

class ClientImpl {
 public:
  ClientImpl(const ClientOperations& ops, const ClientParams* params, void* application, const char* version)
      : ops_(ops), params_(params ? *params : ClientParams{}), application_(application),
        version_(version ? version : "") {}

  const ClientOperations ops_;
  const ClientParams params_;
  void* const application_;
  const std::string version_;
  std::string username_, hostname_, realname_, nickname_;
  std::string registerAs_;  // see Client::RegisterUnderAnotherName
  std::unique_ptr<keys::KeyPair> keyPair_;
  std::vector<std::unique_ptr<NetConnection>> connections_;
  bool inPass_ = false;
};

}  // namespace silc::client

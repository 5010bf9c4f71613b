// SPDX-License-Identifier: Apache-2.0
// The algorithm lists this stack proposes, and the responder's choice among a peer's proposal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "silc/ske/StartPayload.h"
#include "silc/ske/Status.h"

namespace silc::ske {

// Comma-separated lists, most preferred first. The defaults are what our initiator proposes.
struct Proposal {
  std::string groups = "diffie-hellman-group2,diffie-hellman-group1";
  std::string pkcs = "rsa";
  std::string ciphers = "aes-256-ctr,aes-256-cbc";
  std::string hashes = "sha256,sha1";
  std::string hmacs = "hmac-sha256-96,hmac-sha1-96";
};

// Every algorithm this stack can run, which a responder may choose: beyond what we propose, the other AES key
// sizes in both modes and the untruncated HMACs, so that a peer offering none of our own choices still connects.
Proposal Supported();

// One name per list, as the responder's reply carries them.
struct Choice {
  std::string group;
  std::string pkcs;
  std::string cipher;
  std::string hash;
  std::string hmac;
};

// The responder's rule: for each list, the first entry of the peer's list that we support, so the peer's order
// wins. Fails with the matching UNSUPPORTED status when a list has nothing we support.
std::optional<SkeError> ChooseAlgorithms(const StartPayload& offer, const Proposal& supported, Choice& out);

// The initiator's check of a reply: exactly one name per list, each one we proposed.
std::optional<SkeError> AcceptChoice(const StartPayload& reply, const Proposal& proposed, Choice& out);

// True when name is one entry of the comma-separated list.
bool ListContains(std::string_view list, std::string_view name);

// Key and IV lengths of the session ciphers we support, in bytes; nullopt for others.
std::optional<std::size_t> CipherKeyLength(std::string_view cipher);
constexpr std::size_t kCipherBlockLength = 16;

}  // namespace silc::ske

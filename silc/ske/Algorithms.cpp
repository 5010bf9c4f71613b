// SPDX-License-Identifier: Apache-2.0
#include "silc/ske/Algorithms.h"

#include <array>

#include "silc/core/Hash.h"
#include "silc/core/Hmac.h"
#include "silc/ske/DhGroup.h"

namespace silc::ske {
namespace {

struct ListRule {
  std::string StartPayload::*offered;
  std::string Proposal::*ours;
  std::string Choice::*chosen;
  SkeStatus unsupported;
  const char* what;
};

constexpr std::array<ListRule, 5> kRules = {{
    {&StartPayload::groups, &Proposal::groups, &Choice::group, SkeStatus::UnsupportedGroup, "group"},
    {&StartPayload::pkcs, &Proposal::pkcs, &Choice::pkcs, SkeStatus::UnsupportedPkcs, "public key algorithm"},
    {&StartPayload::ciphers, &Proposal::ciphers, &Choice::cipher, SkeStatus::UnsupportedCipher, "cipher"},
    {&StartPayload::hashes, &Proposal::hashes, &Choice::hash, SkeStatus::UnsupportedHash, "hash function"},
    {&StartPayload::hmacs, &Proposal::hmacs, &Choice::hmac, SkeStatus::UnsupportedHmac, "HMAC"},
}};

// Calls f on each entry of a comma-separated list until it returns true.
template <class F>
bool AnyEntry(std::string_view list, F f) {
  while (true) {
    std::size_t comma = list.find(',');
    if (f(list.substr(0, comma))) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

SkeError Unsupported(const ListRule& rule, std::string_view list) {
  return {rule.unsupported, std::string("no supported ") + rule.what + " in \"" + std::string(list) + "\""};
}

// A configured list may name algorithms this stack cannot run; such a choice fails instead of crashing later.
std::optional<SkeError> Runnable(const Choice& choice) {
  if (!DhGroup::ByName(choice.group))
    return SkeError{SkeStatus::UnsupportedGroup, "group " + choice.group + " is not implemented"};
  if (choice.pkcs != "rsa") return SkeError{SkeStatus::UnsupportedPkcs, choice.pkcs + " is not implemented"};
  if (!CipherKeyLength(choice.cipher))
    return SkeError{SkeStatus::UnsupportedCipher, choice.cipher + " is not implemented"};
  if (!Hash::ByName(choice.hash)) return SkeError{SkeStatus::UnsupportedHash, choice.hash + " is not implemented"};
  if (!Hmac::MacLength(choice.hmac)) return SkeError{SkeStatus::UnsupportedHmac, choice.hmac + " is not implemented"};
  return std::nullopt;
}

}  // namespace

Proposal Supported() {
  Proposal all;
  all.ciphers = "aes-256-ctr,aes-256-cbc,aes-192-ctr,aes-192-cbc,aes-128-ctr,aes-128-cbc";
  all.hmacs = "hmac-sha256-96,hmac-sha1-96,hmac-sha256,hmac-sha1";
  return all;
}

bool ListContains(std::string_view list, std::string_view name) {
  return AnyEntry(list, [&](std::string_view entry) { return entry == name; });
}

std::optional<SkeError> ChooseAlgorithms(const StartPayload& offer, const Proposal& supported, Choice& out) {
  for (const ListRule& rule : kRules) {
    const std::string& list = offer.*rule.offered;
    bool found = AnyEntry(list, [&](std::string_view entry) {
      if (!ListContains(supported.*rule.ours, entry)) return false;
      out.*rule.chosen = std::string(entry);
      return true;
    });
    if (!found) return Unsupported(rule, list);
  }
  return Runnable(out);
}

std::optional<SkeError> AcceptChoice(const StartPayload& reply, const Proposal& proposed, Choice& out) {
  for (const ListRule& rule : kRules) {
    const std::string& name = reply.*rule.offered;
    if (name.find(',') != std::string::npos || !ListContains(proposed.*rule.ours, name)) return Unsupported(rule, name);
    out.*rule.chosen = name;
  }
  return Runnable(out);
}

std::optional<std::size_t> CipherKeyLength(std::string_view cipher) {
  if (cipher == "aes-256-ctr" || cipher == "aes-256-cbc") return 32;
  if (cipher == "aes-192-ctr" || cipher == "aes-192-cbc") return 24;
  if (cipher == "aes-128-ctr" || cipher == "aes-128-cbc") return 16;
  return std::nullopt;
}

}  // namespace silc::ske

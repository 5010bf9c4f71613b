// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/Identifier.h"

#include <array>
#include <utility>

namespace silc::keys {
namespace {

using Field = std::string Identifier::*;

// Field tags in encoding order; decoding recognises them in the same order.
constexpr std::array<std::pair<std::string_view, Field>, 7> kFields{{
    {"UN=", &Identifier::userName},
    {"HN=", &Identifier::hostName},
    {"RN=", &Identifier::realName},
    {"E=", &Identifier::email},
    {"O=", &Identifier::organization},
    {"C=", &Identifier::country},
    {"V=", &Identifier::version},
}};

std::string Escape(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == ',') out += '\\';
    out += c;
  }
  return out;
}

std::string Unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ',') ++i;
    out += value[i];
  }
  return out;
}

void DecodeField(std::string_view field, Identifier& out) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  for (const auto& [tag, member] : kFields) {
    if (field.starts_with(tag)) {
      out.*member = Unescape(field.substr(tag.size()));
      return;
    }
  }
}

}  // namespace

std::string Identifier::Encode() const {
  std::string out;
  for (const auto& [tag, member] : kFields) {
    const std::string& value = this->*member;
    if (value.empty()) continue;
    if (!out.empty()) out += ", ";
    out += tag;
    out += Escape(value);
  }
  return out;
}

Result<Identifier> Identifier::Decode(std::string_view text) {
  Identifier out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    bool escaped = i > 0 && text[i - 1] == '\\';
    if (i == text.size() || (text[i] == ',' && !escaped)) {
      DecodeField(text.substr(start, i - start), out);
      start = i + 1;
    }
  }
  if (out.userName.empty() || out.hostName.empty())
    return Error{"the key identifier lacks the user name (UN) or host name (HN)"};
  return out;
}

Identifier DefaultIdentifier(std::string_view userName, std::string_view hostName, std::string_view realName) {
  Identifier id;
  id.userName = userName;
  id.hostName = hostName;
  id.realName = realName;
  id.email = std::string(userName) + "@" + std::string(hostName);
  return id;
}

}  // namespace silc::keys

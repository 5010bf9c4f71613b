// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Partial.h"

#include "silc/wire/Mime.h"

namespace silc::wire {
namespace {

constexpr std::string_view kPartialType = "message/partial";
constexpr std::string_view kSpace = " \t";

void SkipSpace(std::string_view& text) { text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size())); }

std::string_view TrimEnd(std::string_view text) {
  const std::size_t end = text.find_last_not_of(kSpace);
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// A parameter value at the start of text, a token or a quoted string (backslash escapes the next character);
// text is left after it.
Result<std::string> TakeValue(std::string_view& text) {
  if (!text.starts_with('"')) {
    const std::size_t end = std::min(text.find_first_of("; \t"), text.size());
    std::string value(text.substr(0, end));
    text.remove_prefix(end);
    if (value.empty()) return Error{"message/partial parameter without a value"};
    return value;
  }
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      text.remove_prefix(i + 1);
      return value;
    }
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    value.push_back(text[i]);
  }
  return Error{"message/partial parameter with an unterminated quoted value"};
}

Result<std::uint32_t> ParseNumber(std::string_view name, const std::string& text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return Error{"message/partial " + std::string(name) + " \"" + text + "\" is no number"};
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMaxPartialNumber) break;
  }
  if (value == 0 || value > kMaxPartialNumber)
    return Error{"message/partial " + std::string(name) + " " + text + " is out of range"};
  return static_cast<std::uint32_t>(value);
}

bool PrintableId(std::string_view id) {
  if (id.empty() || id.size() > kMaxPartialIdLength) return false;
  for (char c : id)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

struct Seen {
  bool id = false, number = false, total = false;
};

Status TakeParameter(std::string_view name, std::string value, PartialParameters& out, Seen& seen) {
  bool* once = SameMimeName(name, "id") ? &seen.id
               : SameMimeName(name, "number") ? &seen.number
               : SameMimeName(name, "total") ? &seen.total
                                             : nullptr;
  if (once == nullptr) return Done{};
  if (*once) return Error{"message/partial parameter \"" + std::string(name) + "\" given twice"};
  *once = true;
  if (once == &seen.id) {
    if (!PrintableId(value)) return Error{"message/partial id is empty, too long or not printable"};
    out.id = std::move(value);
    return Done{};
  }
  auto number = ParseNumber(name, value);
  if (!number) return number.TakeError();
  (once == &seen.number ? out.number : out.total.emplace()) = *number;
  return Done{};
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

Result<std::optional<PartialParameters>> ParsePartialType(std::string_view contentType) {
  std::string_view rest = contentType;
  const std::size_t semicolon = std::min(rest.find(';'), rest.size());
  std::string_view type = rest.substr(0, semicolon);
  SkipSpace(type);
  if (!SameMimeName(TrimEnd(type), kPartialType)) return std::optional<PartialParameters>{};
  rest.remove_prefix(semicolon);
  PartialParameters parameters;
  Seen seen;
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ';'
    SkipSpace(rest);
    if (rest.empty()) break;
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos || rest.substr(0, equals).find(';') != std::string_view::npos)
      return Error{"message/partial parameter without '='"};
    const std::string_view name = TrimEnd(rest.substr(0, equals));
    rest.remove_prefix(equals + 1);
    SkipSpace(rest);
    auto value = TakeValue(rest);
    if (!value) return value.TakeError();
    if (Status taken = TakeParameter(name, std::move(*value), parameters, seen); !taken) return taken.TakeError();
    SkipSpace(rest);
    if (!rest.empty() && !rest.starts_with(';')) return Error{"message/partial parameters not separated by ';'"};
  }
  if (!seen.id || !seen.number) return Error{"message/partial without id or number"};
  return std::optional<PartialParameters>{std::move(parameters)};
}

Result<std::optional<PartialFragment>> DecodePartialFragment(ByteView message) {
  auto entity = MimeEntity::Decode(message);
  if (!entity) return std::optional<PartialFragment>{};
  const auto type = entity->GetField("Content-Type");
  if (!type) return std::optional<PartialFragment>{};
  auto parameters = ParsePartialType(*type);
  if (!parameters) return parameters.TakeError();
  if (!*parameters) return std::optional<PartialFragment>{};
  const ByteView body = entity->Body();
  return std::optional<PartialFragment>{PartialFragment{std::move(**parameters), Bytes(body.begin(), body.end())}};
}

Bytes EncodePartialFragment(const PartialParameters& parameters, ByteView piece) {
  std::string type = std::string(kPartialType) + "; id=" + Quoted(parameters.id) +
                     "; number=" + std::to_string(parameters.number);
  if (parameters.total) type += "; total=" + std::to_string(*parameters.total);
  return EncodeMime({{"MIME-Version", "1.0"}, {"Content-Type", type}}, piece);
}

std::optional<Bytes> PartialCutter::Next(std::size_t maxMessage) {
  if (Done() || number_ >= kMaxPartialNumber) return std::nullopt;
  PartialParameters parameters{id_, number_ + 1, number_ + 1};
  // The header with the total is the longest this fragment can have.
  const std::size_t header = EncodePartialFragment(parameters, {}).size();
  if (maxMessage <= header) return std::nullopt;
  const std::size_t take = std::min(maxMessage - header, Remaining());
  if (take < Remaining()) parameters.total.reset();
  Bytes fragment = EncodePartialFragment(parameters, ByteView(*entity_).subspan(offset_, take));
  offset_ += take;
  number_ = parameters.number;
  return fragment;
}

}  // namespace silc::wire

// SPDX-License-Identifier: Apache-2.0
#include "silc/wire/Mime.h"

#include <algorithm>
#include <array>

namespace silc::wire {
namespace {

constexpr std::size_t kMaxLine = 1023;  // with its CRLF
constexpr std::string_view kCrlf = "\r\n";
constexpr std::uint32_t kBuckets = 11;

// MIME names are ASCII: lower case whatever locale the host has set.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive ELF string hash; real peers write fields in the order of hash mod 11.
std::uint32_t Bucket(std::string_view name) {
  std::uint32_t h = 0;
  for (char c : name) {
    h = (h << 4) + static_cast<unsigned char>(Lower(c));
    const std::uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h % kBuckets;
}

// A header line (without its CRLF) as name and value; an error for a line without ':' or without a value.
Result<MimeField> ParseField(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return Error{"MIME header line without ':'"};
  std::string_view value = line.substr(colon + 1);
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  if (value.empty()) return Error{"MIME header \"" + std::string(line.substr(0, colon)) + "\" without a value"};
  return MimeField{line.substr(0, colon), value};
}

// Calls each(field) for the field lines of a decoded header, in order, until it returns true.
template <class Each>
void ForEachField(std::string_view header, Each each) {
  for (std::size_t end = header.find(kCrlf); end != std::string_view::npos; end = header.find(kCrlf)) {
    if (each(*ParseField(header.substr(0, end)))) return;
    header.remove_prefix(end + kCrlf.size());
  }
}

std::size_t LineLength(const MimeField& field) {
  return std::min(field.name.size() + 2 + field.value.size(), kMaxLine - kCrlf.size());
}

}  // namespace

bool SameMimeName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

Bytes EncodeMime(std::span<const MimeField> fields, ByteView body) {
  // The bucket of each field, computed once; entities have a handful of fields, so mostly on the stack.
  std::array<std::uint8_t, 16> few{};
  std::vector<std::uint8_t> many;
  if (fields.size() > few.size()) many.resize(fields.size());
  const std::span<std::uint8_t> buckets = many.empty() ? std::span(few).first(fields.size()) : std::span(many);
  std::size_t size = body.size() + (fields.empty() ? 0 : kCrlf.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    buckets[i] = static_cast<std::uint8_t>(Bucket(fields[i].name));
    size += LineLength(fields[i]) + kCrlf.size();
  }
  Bytes out;
  out.reserve(size);
  ByteWriter writer(out);
  for (std::uint8_t bucket = 0; bucket < kBuckets; ++bucket) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (buckets[i] != bucket) continue;
      const MimeField& field = fields[i];
      const std::size_t length = LineLength(field);
      const std::size_t name = std::min(field.name.size(), length);
      const std::size_t separator = std::min<std::size_t>(2, length - name);
      writer.Raw(field.name.substr(0, name))
          .Raw(std::string_view(": ").substr(0, separator))
          .Raw(field.value.substr(0, length - name - separator))
          .Raw(kCrlf);
    }
  }
  if (!fields.empty()) writer.Raw(kCrlf);
  writer.Raw(body);
  return out;
}

Result<MimeEntity> MimeEntity::Decode(ByteView data) {
  const std::string_view all = AsText(data);
  std::string_view text = all;
  if (text.starts_with(kCrlf)) return Error{"MIME entity starts with an empty line"};
  std::size_t headerEnd = 0;
  for (std::size_t end = text.find(kCrlf); end != std::string_view::npos; end = text.find(kCrlf)) {
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + kCrlf.size());
    if (line.empty()) break;
    if (Result<MimeField> field = ParseField(line); !field) return field.TakeError();
    headerEnd = all.size() - text.size();
  }
  MimeEntity entity;
  entity.header_ = all.substr(0, headerEnd);
  entity.body_ = data.subspan(all.size() - text.size());
  return entity;
}

std::optional<std::string_view> MimeEntity::GetField(std::string_view name) const {
  std::optional<std::string_view> found;
  ForEachField(header_, [&](const MimeField& field) {
    if (SameMimeName(field.name, name)) found = field.value;
    return found.has_value();
  });
  return found;
}

std::vector<MimeField> MimeEntity::Fields() const {
  std::vector<MimeField> fields;
  ForEachField(header_, [&](const MimeField& field) {
    fields.push_back(field);
    return false;
  });
  return fields;
}

}  // namespace silc::wire

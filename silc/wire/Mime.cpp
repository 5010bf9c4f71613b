#include "silc/wire/Mime.h"

#include <algorithm>
#include <cctype>

namespace silc::wire {
namespace {

constexpr std::size_t kMaxLine = 1023;  // with its CRLF
constexpr std::string_view kCrlf = "\r\n";

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive ELF string hash; real peers write fields in the order of hash mod 11.
std::uint32_t Bucket(std::string_view name) {
  std::uint32_t h = 0;
  for (char c : name) {
    h = (h << 4) + static_cast<unsigned char>(Lower(c));
    const std::uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h % 11;
}

Result<MimeEntity::Field> ParseField(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return Error{"MIME header line without ':'"};
  std::string_view value = line.substr(colon + 1);
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  if (value.empty()) return Error{"MIME header \"" + std::string(line.substr(0, colon)) + "\" without a value"};
  return MimeEntity::Field{std::string(line.substr(0, colon)), std::string(value)};
}

}  // namespace

bool SameMimeName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

void MimeEntity::AddField(std::string_view name, std::string_view value) {
  fields_.push_back({std::string(name), std::string(value)});
}

std::optional<std::string_view> MimeEntity::GetField(std::string_view name) const {
  for (const Field& field : fields_)
    if (SameMimeName(field.name, name)) return field.value;
  return std::nullopt;
}

Bytes MimeEntity::Encode() const {
  std::vector<const Field*> ordered;
  ordered.reserve(fields_.size());
  for (const Field& field : fields_) ordered.push_back(&field);
  std::ranges::stable_sort(ordered, {}, [](const Field* field) { return Bucket(field->name); });

  Bytes out;
  ByteWriter writer(out);
  for (const Field* field : ordered) {
    std::string line = field->name + ": " + field->value;
    line.resize(std::min(line.size(), kMaxLine - kCrlf.size()));
    writer.Raw(line).Raw(kCrlf);
  }
  if (!fields_.empty()) writer.Raw(kCrlf);
  writer.Raw(body_);
  return out;
}

Result<MimeEntity> MimeEntity::Decode(ByteView data) {
  std::string_view text = AsText(data);
  MimeEntity entity;
  if (text.starts_with(kCrlf)) return Error{"MIME entity starts with an empty line"};
  for (std::size_t end = text.find(kCrlf); end != std::string_view::npos; end = text.find(kCrlf)) {
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + kCrlf.size());
    if (line.empty()) break;
    Result<Field> field = ParseField(line);
    if (!field) return field.TakeError();
    entity.fields_.push_back(std::move(*field));
  }
  entity.SetBody(text);
  return entity;
}

}  // namespace silc::wire

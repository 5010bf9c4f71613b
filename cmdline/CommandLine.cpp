// SPDX-License-Identifier: Apache-2.0
#include "cmdline/CommandLine.h"

#include <getopt.h>

namespace kss::cmdline {
namespace {

// getopt_long reports a long option by its row in the table, offset past the values of single characters.
constexpr int kFirstLong = 256;

std::string Dashed(const Spec& spec) { return "--" + std::string(spec.name); }

// "--name" or "--name=value" as written: the name part, for messages about it.
std::string_view NamePart(std::string_view arg) { return arg.substr(0, arg.find('=')); }

// An option getopt_long did not take: unknown, or an abbreviation of several.
std::string NotAnOption(const std::vector<Spec>& specs, std::string_view arg) {
  if (!arg.starts_with("--")) return "unknown option " + std::string(arg);
  const std::string_view name = NamePart(arg).substr(2);
  std::string candidates;
  for (const Spec& spec : specs) {
    if (spec.name.starts_with(name)) candidates += (candidates.empty() ? "" : ", ") + Dashed(spec);
  }
  if (name.empty() || candidates.empty()) return "unknown option " + std::string(NamePart(arg));
  return "option " + std::string(NamePart(arg)) + " is ambiguous: " + candidates;
}

}  // namespace

std::variant<Parsed, std::string> Parse(const std::vector<Spec>& specs, const std::vector<std::string>& args) {
  // "-": operands come back in order, whatever POSIXLY_CORRECT says; ":": a missing value is told apart.
  std::string letters = "-:";
  std::vector<std::string> names;  // NUL-terminated, as getopt_long wants them
  for (const Spec& spec : specs) {
    names.emplace_back(spec.name);
    if (spec.letter != 0) letters += std::string(1, spec.letter) + (spec.takesValue ? ":" : "");
  }
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    longOptions.push_back({names[i].c_str(), specs[i].takesValue ? required_argument : no_argument, nullptr,
                           kFirstLong + static_cast<int>(i)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt_long takes a writable argv; it gets copies.
  std::vector<std::string> copies = args;
  copies.insert(copies.begin(), "program");
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  const auto rowOfLetter = [&](int c) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < specs.size(); ++i)
      if (specs[i].letter != 0 && specs[i].letter == c) return i;
    return std::nullopt;
  };
  const auto dashedOf = [&](int c) {
    if (c >= kFirstLong) return Dashed(specs[static_cast<std::size_t>(c - kFirstLong)]);
    return std::string{'-', static_cast<char>(c)};
  };

  Parsed parsed;
  opterr = 0;  // the messages are ours
  optind = 0;  // a fresh scan, also when parsing again
  for (;;) {
    const int c = getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    if (c == 1) {
      parsed.operands.emplace_back(optarg);
      continue;
    }
    if (c == ':') return "option " + dashedOf(optopt) + " needs a value";
    if (c == '?') {
      if (optopt >= kFirstLong) return "option " + dashedOf(optopt) + " takes no value";
      if (optopt != 0) return "unknown option -" + std::string(1, static_cast<char>(optopt));
      return NotAnOption(specs, argv[optind - 1]);
    }
    const std::optional<std::size_t> row =
        c >= kFirstLong ? std::optional(static_cast<std::size_t>(c - kFirstLong)) : rowOfLetter(c);
    if (!row) return "unknown option -" + std::string(1, static_cast<char>(c));
    parsed.given.push_back({*row, optarg != nullptr ? optarg : ""});
    if (specs[*row].endsParsing) return parsed;
  }
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return parsed;
}

std::string HelpText(const std::vector<std::pair<std::string, std::string_view>>& entries) {
  constexpr std::size_t kColumn = 24;
  std::string text;
  for (const auto& [left, help] : entries) {
    std::string line = "  " + left;
    line += line.size() + 2 <= kColumn ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
    std::string_view rest = help;
    for (;;) {
      const auto end = rest.find('\n');
      line += std::string(rest.substr(0, end)) + "\n";
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
      line += std::string(kColumn, ' ');
    }
    text += line;
  }
  return text;
}

std::string UsageErrorLine(std::string_view program, std::string_view message) {
  return std::string(program) + ": " + std::string(message) + " (see " + std::string(program) + " --help)\n";
}

}  // namespace kss::cmdline

// SPDX-License-Identifier: Apache-2.0
// The host's KIDirectoryProvider: where the plug-in keeps its key-pair files.
#pragma once

#include <optional>
#include <string>

#include <kestrova/InterfaceTable.h>

namespace Kestrova::host {

class KeyDirectory final : public ImplementsInterfaces<KeyDirectory, KIDirectoryProvider> {
 public:
  static constexpr InterfaceTable<KeyDirectory, 1> kInterfaces{
      " ## NAME ## [.\\kss-host]", {{{KIDirectoryProvider::kId, &CastTo<KeyDirectory, KIDirectoryProvider>}}}};

  explicit KeyDirectory(std::string path) { SetDirectory(path.c_str()); }

  // Keeps the path without trailing separators (the root stays "/").
  void SetDirectory(const char* path) override;
  const char* GetDirectory() override { return path_.c_str(); }

 private:
  std::string path_;
};

// The per-user default: $HOME/.kss-host. Null when HOME is not set.
std::optional<std::string> DefaultKeyDirectory();

// Makes sure `path` is a directory that only its owner, the current user, can enter: creates it with mode 0700
// when it is missing and takes group and other permissions away from an existing one. The text of the
// failure otherwise.
std::optional<std::string> PreparePrivateDirectory(const std::string& path);

}  // namespace Kestrova::host

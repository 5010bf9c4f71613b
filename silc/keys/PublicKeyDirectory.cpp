// SPDX-License-Identifier: Apache-2.0
#include "silc/keys/PublicKeyDirectory.h"

#include <filesystem>

#include "silc/keys/KeyFiles.h"

namespace silc::keys {

Result<PublicKeyDirectory> LoadPublicKeyDirectory(const std::string& directory) {
  PublicKeyDirectory loaded;
  std::error_code error;
  std::filesystem::directory_iterator it(directory, error), end;
  if (error) return Error{"cannot read the directory " + directory + ": " + error.message()};
  for (; it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    auto key = LoadPublicKey(it->path().string());
    if (key) loaded.keys.push_back(std::move(*key));
    else loaded.skipped.push_back(key.ErrorText());
  }
  if (error) return Error{"cannot read the directory " + directory + ": " + error.message()};
  return loaded;
}

}  // namespace silc::keys

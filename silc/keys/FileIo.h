// SPDX-License-Identifier: Apache-2.0
// Whole-file reads and crash-safe writes for key files.
#pragma once

#include <sys/types.h>
#include <string>

#include "silc/core/Bytes.h"
#include "silc/core/Result.h"
#include "silc/keys/KeyFileError.h"

namespace silc::keys {

// Refuses files larger than maxSize, so a wrong path cannot make us read a huge file.
KeyFileResult<Bytes> ReadWholeFile(const std::string& path, std::size_t maxSize);

// Writes to a fresh temporary file beside the target (created with the given permissions), flushes it to disk and
// renames it over the target: a crash leaves the old file or the new one, never half of one.
Status WriteFileAtomically(const std::string& path, ByteView data, mode_t mode);

}  // namespace silc::keys

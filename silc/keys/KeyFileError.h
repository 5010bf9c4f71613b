// SPDX-License-Identifier: Apache-2.0
// What went wrong with a key file, told apart so that a program can say what to do about it.
#pragma once

#include <string>

#include "silc/core/Result.h"

namespace silc::keys {

// Why a key file could not be used.
enum class KeyFileFault {
  Unreadable,       // it cannot be opened or read
  NotAKeyFile,      // it is not a SILC key file of its kind
  Damaged,          // it is cut short or holds broken values, or the two files are not halves of one pair
  WrongPassphrase,  // the private key does not open with the passphrase given (a damaged body looks the same)
  Missing,          // the other file of the pair exists and this one does not
  NotSaved,         // a new pair could not be made or written
};

struct KeyFileError {
  std::string message;  // what is wrong, after the file's name when one is known
  KeyFileFault fault;
  std::string file;  // the file at fault; empty for bytes decoded in memory and for a pair not saved
};

template <class T>
using KeyFileResult = Result<T, KeyFileError>;

}  // namespace silc::keys

// SPDX-License-Identifier: Apache-2.0
// Failures as values with a text for people: nothing in the stack throws or prints.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace silc {

struct Error {
  std::string message;
};

// E is Error or a richer failure of the same shape (a `message` and what else its callers need to tell apart).
template <class T, class E = Error>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(E error) : v_(std::move(error)) {}

  bool Ok() const { return v_.index() == 0; }
  explicit operator bool() const { return Ok(); }
  T& Value() { return std::get<0>(v_); }
  const T& Value() const { return std::get<0>(v_); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }
  const std::string& ErrorText() const { return std::get<1>(v_).message; }
  const E& GetError() const { return std::get<1>(v_); }
  E TakeError() { return std::move(std::get<1>(v_)); }

 private:
  std::variant<T, E> v_;
};

// Result of an operation that yields nothing but can fail.
struct Done {};
using Status = Result<Done>;

}  // namespace silc

// SPDX-License-Identifier: Apache-2.0
// An ordered list with one cursor, the storage behind the cursor-list interfaces (KIObjectBaseList1,
// KIKUIDList1). The cursor stands on an element or at the end position after the last one.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace Kestrova {

template <class Element>
class CursorList {
 public:
  // To the first element; to the end when the list is empty.
  void Reset() { cursor_ = 0; }

  // The element under the cursor, or null at the end.
  const Element* Current() const { return AtEnd() ? nullptr : &elements_[cursor_]; }

  // At the end: stays there and answers false. Otherwise steps on and tells whether it stands on an element.
  bool MoveNext() {
    if (AtEnd()) return false;
    ++cursor_;
    return !AtEnd();
  }

  bool AtEnd() const { return cursor_ >= elements_.size(); }

  std::uint32_t Count() const {
    constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(elements_.size() < kMax ? elements_.size() : kMax);
  }

  bool Empty() const { return elements_.empty(); }

  // Appends; a cursor that stood at the end moves to the first element (not to the new one). When no
  // storage can be had the list stays as it was: the interfaces have no failure result to report it with.
  void Add(const Element& element) noexcept {
    const bool wasAtEnd = AtEnd();
    try {
      elements_.push_back(element);
    } catch (const std::bad_alloc&) {
      return;
    }
    if (wasAtEnd) cursor_ = 0;
  }

  void Clear() {
    elements_.clear();
    cursor_ = 0;
  }

 private:
  std::vector<Element> elements_;
  std::size_t cursor_ = 0;  // == size at the end position
};

}  // namespace Kestrova

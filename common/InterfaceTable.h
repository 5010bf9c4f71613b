// SPDX-License-Identifier: Apache-2.0
// Per-class interface tables and the one implementation of the KIObjectBase operations that every face of
// an object shares.
//
// A class lists the faces it answers for in a static, constant-initialised table:
//
//   class Thing : public ImplementsInterfaces<Thing, KIFoo1, KIBar1> {
//    public:
//     static constexpr InterfaceTable<Thing, 2> kInterfaces{
//         " ## NAME ## [.\\Unit]", {{{KIFoo1::kId, &CastTo<Thing, KIFoo1>}, {KIBar1::kId, &CastTo<Thing, KIBar1>}}}};
//   };
//
// A class whose base class already has a table names that base as the table's third parameter and lists
// only the entries it adds; look-ups and listings visit its own entries first and the base's after them.
// Look-ups are linear scans over a handful of entries and allocate nothing.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "Kestrova.h"

namespace Kestrova {

// Given the whole object, returns one face of it; a null object gives null.
template <class Object>
using InterfaceCaster = KIObjectBase* (*)(Object* object);

template <class Object, class Face>
KIObjectBase* CastTo(Object* object) {
  return static_cast<Face*>(object);  // the conversion to a base keeps null as null
}

template <class Object>
struct InterfaceEntry {
  KUID id;
  InterfaceCaster<Object> cast;
};

// Marks a table without a base-class table.
struct NoBaseTable {};

template <class Object, std::size_t N, class Base = NoBaseTable>
struct InterfaceTable {
  using BaseClass = Base;
  const char* name;  // what GetName answers: fixed, never freed
  std::array<InterfaceEntry<Object>, N> entries;
};

// The face of `object` registered for `id` in its class's table or in its base class's, or null.
template <class Object>
KIObjectBase* FindInterface(Object* object, const KUID& id) {
  for (const auto& entry : Object::kInterfaces.entries) {
    if (entry.id == id) return entry.cast(object);
  }
  using Base = typename std::remove_cvref_t<decltype(Object::kInterfaces)>::BaseClass;
  if constexpr (std::is_same_v<Base, NoBaseTable>) {
    return nullptr;
  } else {
    return FindInterface<Base>(object, id);
  }
}

// Adds every identifier of the class's table, then of its base class's, in table order.
template <class Object>
void AddInterfaces(KIKUIDList1* list) {
  for (const auto& entry : Object::kInterfaces.entries) list->Add(&entry.id);
  using Base = typename std::remove_cvref_t<decltype(Object::kInterfaces)>::BaseClass;
  if constexpr (!std::is_same_v<Base, NoBaseTable>) AddInterfaces<Base>(list);
}

// Derives from every face in order (so the first face sits at the object's address) and gives all of them
// the single implementation of the KIObjectBase operations, which works on the whole `Object`. It adds no
// data and no other virtual operation.
template <class Object, class... Faces>
class ImplementsInterfaces : public Faces... {
 public:
  KIObjectBase* QueryInterface(const KUID& id) override { return FindInterface(Whole(), id); }

  void ListInterfaces(KIKUIDList1* list) override {
    if (list != nullptr) AddInterfaces<Object>(list);
  }

  const char* GetName() override { return Object::kInterfaces.name; }

 protected:
  ImplementsInterfaces() = default;
  ~ImplementsInterfaces() = default;

 private:
  Object* Whole() { return static_cast<Object*>(this); }
};

}  // namespace Kestrova

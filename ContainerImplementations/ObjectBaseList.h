// SPDX-License-Identifier: Apache-2.0
// The library's KIObjectBaseList1, and the look-up of a host service through the host's
// GetFactoriesWithInterface.
#pragma once

#include "common/CursorList.h"
#include "common/InterfaceTable.h"
#include "common/Kestrova.h"

namespace Kestrova {

// An ordered list of borrowed object pointers with one cursor. A null pointer, or one added twice, is kept
// like any other; the list never calls, releases or deletes the objects.
class ObjectBaseList final : public ImplementsInterfaces<ObjectBaseList, KIObjectBaseList1> {
 public:
  static constexpr InterfaceTable<ObjectBaseList, 1> kInterfaces{
      " ## NAME ## [.\\ContainerImplementations]",
      {{{KIObjectBaseList1::kId, &CastTo<ObjectBaseList, KIObjectBaseList1>}}}};

  void Reset() override { items_.Reset(); }
  KIObjectBase* GetCurrent() override;
  bool MoveNext() override { return items_.MoveNext(); }
  bool IsAtEnd() override { return items_.AtEnd(); }
  std::uint32_t GetCount() override { return items_.Count(); }
  KIObjectBase* GetNext() override;
  bool IsEmpty() override { return items_.Empty(); }
  void Add(KIObjectBase* object) override { items_.Add(object); }
  void Clear() override { items_.Clear(); }

 private:
  CursorList<KIObjectBase*> items_;
};

// Asks the host for the objects that offer KIDirectoryProvider and queries the one under the list's cursor
// (the first one added) for that interface. Null when the host offers nothing, or a null object first, or
// when that object does not answer.
KIDirectoryProvider* FindHostObject();

}  // namespace Kestrova

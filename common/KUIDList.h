// SPDX-License-Identifier: Apache-2.0
// A KIKUIDList1 that keeps copies of the identifiers added to it, for hosts that ask an object to list
// its interfaces.
#pragma once

#include "CursorList.h"
#include "InterfaceTable.h"

namespace Kestrova {

class KUIDList final : public ImplementsInterfaces<KUIDList, KIKUIDList1> {
 public:
  static constexpr InterfaceTable<KUIDList, 1> kInterfaces{" ## NAME ## [.\\common]",
                                                           {{{KIKUIDList1::kId, &CastTo<KUIDList, KIKUIDList1>}}}};

  void Reset() override { items_.Reset(); }
  const KUID* GetCurrent() override { return items_.Current(); }
  bool MoveNext() override { return items_.MoveNext(); }
  bool IsAtEnd() override { return items_.AtEnd(); }
  std::uint32_t GetCount() override { return items_.Count(); }
  const KUID* GetNext() override {
    const KUID* current = GetCurrent();
    MoveNext();
    return current;
  }
  bool IsEmpty() override { return items_.Empty(); }
  void Add(const KUID* id) override {
    if (id != nullptr) items_.Add(*id);
  }
  void Clear() override { items_.Clear(); }

 private:
  CursorList<KUID> items_;
};

}  // namespace Kestrova

// SPDX-License-Identifier: Apache-2.0
// A KIXMLNode1 of a host's own: an element named "chunk" without children, whose class the XML layer has never
// seen. Every call on it is counted, so that a test can tell that the layer refused it without touching it.
#pragma once

#include "common/Kestrova.h"

namespace Kestrova::testing {

class ForeignNode final : public KIXMLNode1 {
 public:
  int calls = 0;

  KIObjectBase* QueryInterface(const KUID& id) override { return Counted(id == kId ? this : nullptr); }
  void ListInterfaces(KIKUIDList1*) override { ++calls; }
  const char* GetName() override { return Counted("host node"); }
  const char* Value() override { return Counted("chunk"); }
  void SetValue(const char*) override { ++calls; }
  void Clear() override { ++calls; }
  KIXMLNode1* Parent() override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* FirstChild(const char*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* FirstChild() override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* LastChild(const char*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* LastChild() override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* IterateChildren(const char*, KIXMLNode1*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* IterateChildren(KIXMLNode1*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* InsertEndChild(KIXMLNode1*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* LinkEndChild(KIXMLNode1*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* InsertBeforeChild(KIXMLNode1*, KIXMLNode1*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* InsertAfterChild(KIXMLNode1*, KIXMLNode1*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* ReplaceChild(KIXMLNode1*, KIXMLNode1*) override { return Counted<KIXMLNode1*>(nullptr); }
  bool RemoveChild(KIXMLNode1*) override { return Counted(false); }
  KIXMLNode1* PreviousSibling(const char*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* PreviousSibling() override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* NextSibling(const char*) override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLNode1* NextSibling() override { return Counted<KIXMLNode1*>(nullptr); }
  KIXMLElement1* NextSiblingElement(const char*) override { return Counted<KIXMLElement1*>(nullptr); }
  KIXMLElement1* NextSiblingElement() override { return Counted<KIXMLElement1*>(nullptr); }
  KIXMLElement1* FirstChildElement(const char*) override { return Counted<KIXMLElement1*>(nullptr); }
  KIXMLElement1* FirstChildElement() override { return Counted<KIXMLElement1*>(nullptr); }
  std::int32_t Type() override { return Counted(1); }
  bool NoChildren() override { return Counted(true); }
  KIXMLNode1* Clone() override { return Counted<KIXMLNode1*>(nullptr); }

 private:
  template <class Result>
  Result Counted(Result result) {
    ++calls;
    return result;
  }
};

}  // namespace Kestrova::testing

// SPDX-License-Identifier: Apache-2.0
// The objects that carry the faces of engine nodes: one per node, made on first request and reached through the
// node's user-data pointer. Every node object has a KIXMLNode1; an element's also has a KIXMLElement1, and its
// table is searched before the node table.
#pragma once

#include <tinyxml.h>

#include "common/InterfaceTable.h"

namespace Kestrova {

class XmlNodeObject : public ImplementsInterfaces<XmlNodeObject, KIXMLNode1> {
 public:
  static constexpr InterfaceTable<XmlNodeObject, 1> kInterfaces{
      " ## NAME ## [.\\tinyxml]", {{{KIXMLNode1::kId, &CastTo<XmlNodeObject, KIXMLNode1>}}}};

  XmlNodeObject(const XmlNodeObject&) = delete;
  XmlNodeObject& operator=(const XmlNodeObject&) = delete;

  TiXmlNode& Node() const { return node_; }

  const char* Value() override;
  void SetValue(const char* value) override;
  void Clear() override;
  KIXMLNode1* Parent() override;
  KIXMLNode1* FirstChild(const char* value) override;
  KIXMLNode1* FirstChild() override;
  KIXMLNode1* LastChild(const char* value) override;
  KIXMLNode1* LastChild() override;
  KIXMLNode1* IterateChildren(const char* value, KIXMLNode1* previous) override;
  KIXMLNode1* IterateChildren(KIXMLNode1* previous) override;
  KIXMLNode1* InsertEndChild(KIXMLNode1* addThis) override;
  KIXMLNode1* LinkEndChild(KIXMLNode1* addThis) override;
  KIXMLNode1* InsertBeforeChild(KIXMLNode1* beforeThis, KIXMLNode1* addThis) override;
  KIXMLNode1* InsertAfterChild(KIXMLNode1* afterThis, KIXMLNode1* addThis) override;
  KIXMLNode1* ReplaceChild(KIXMLNode1* replaceThis, KIXMLNode1* withThis) override;
  bool RemoveChild(KIXMLNode1* removeThis) override;
  KIXMLNode1* PreviousSibling(const char* value) override;
  KIXMLNode1* PreviousSibling() override;
  KIXMLNode1* NextSibling(const char* value) override;
  KIXMLNode1* NextSibling() override;
  KIXMLElement1* NextSiblingElement(const char* value) override;
  KIXMLElement1* NextSiblingElement() override;
  KIXMLElement1* FirstChildElement(const char* value) override;
  KIXMLElement1* FirstChildElement() override;
  std::int32_t Type() override;
  bool NoChildren() override;
  KIXMLNode1* Clone() override;

 protected:
  explicit XmlNodeObject(TiXmlNode& node) : node_(node) {}
  ~XmlNodeObject() = default;

 private:
  TiXmlNode& node_;
};

// The node object of every node that is not an element.
class XmlPlainObject final : public XmlNodeObject {
 public:
  explicit XmlPlainObject(TiXmlNode& node) : XmlNodeObject(node) {}
};

class XmlElementObject final : public XmlNodeObject, public KIXMLElement1 {
 public:
  static constexpr InterfaceTable<XmlElementObject, 1, XmlNodeObject> kInterfaces{
      XmlNodeObject::kInterfaces.name, {{{KIXMLElement1::kId, &CastTo<XmlElementObject, KIXMLElement1>}}}};

  explicit XmlElementObject(TiXmlElement& element) : XmlNodeObject(element) {}

  TiXmlElement& Element() const { return static_cast<TiXmlElement&>(Node()); }

  // Both faces answer with the element's tables.
  KIObjectBase* QueryInterface(const KUID& id) override { return FindInterface(this, id); }
  void ListInterfaces(KIKUIDList1* list) override {
    if (list) AddInterfaces<XmlElementObject>(list);
  }
  const char* GetName() override { return kInterfaces.name; }

  const char* Attribute(const char* name, double* value) override;
  const char* Attribute(const char* name, std::int32_t* value) override;
  const char* Attribute(const char* name) override;
  std::int32_t QueryIntAttribute(const char* name, std::int32_t* value) override;
  std::int32_t QueryDoubleAttribute(const char* name, double* value) override;
  void SetAttribute(const char* name, std::int32_t value) override;
  void SetAttribute(const char* name, const char* value) override;
  void SetDoubleAttribute(const char* name, double value) override;
  void RemoveAttribute(const char* name) override;
};

// Clears the user-data pointers that an engine copy took over from its source.
void ForgetCopiedFaces(TiXmlNode* copy);

}  // namespace Kestrova

// The face object of one engine node: its KIXMLNode1 and, for an element, its KIXMLElement1.
#pragma once

#include <tinyxml.h>

#include "common/Kestrova.h"

namespace Kestrova {

class XmlFaces final : public KIXMLNode1, public KIXMLElement1 {
 public:
  explicit XmlFaces(TiXmlNode& node) : node_(node) {}
  XmlFaces(const XmlFaces&) = delete;
  XmlFaces& operator=(const XmlFaces&) = delete;
  ~XmlFaces() = default;

  TiXmlNode& Node() const { return node_; }
  // Only elements hand out their KIXMLElement1, so behind that face the node is an element.
  TiXmlElement& Element() const { return static_cast<TiXmlElement&>(node_); }

  KIObjectBase* QueryInterface(const KUID& id) override;
  void ListInterfaces(KIKUIDList1* list) override;
  const char* GetName() override;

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

  const char* Attribute(const char* name, double* value) override;
  const char* Attribute(const char* name, std::int32_t* value) override;
  const char* Attribute(const char* name) override;
  std::int32_t QueryIntAttribute(const char* name, std::int32_t* value) override;
  std::int32_t QueryDoubleAttribute(const char* name, double* value) override;
  void SetAttribute(const char* name, std::int32_t value) override;
  void SetAttribute(const char* name, const char* value) override;
  void SetDoubleAttribute(const char* name, double value) override;
  void RemoveAttribute(const char* name) override;

 private:
  TiXmlNode& node_;
};

// Clears the user-data pointers that an engine copy took over from its source.
void ForgetCopiedFaces(TiXmlNode* copy);

}  // namespace Kestrova

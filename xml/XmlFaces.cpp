// Identity of node objects, the conversions between nodes and faces, and the lifetime of faces.
#include "xml/XmlFaces.h"

#include "xml/XmlNode.h"
#include "xml/XmlWalk.h"

namespace Kestrova {

namespace {

XmlFaces* FacesOf(const TiXmlNode& node) {
  auto* faces = static_cast<XmlFaces*>(const_cast<void*>(node.GetUserData()));
  return faces && &faces->Node() == &node ? faces : nullptr;
}

struct FaceEntry {
  KUID id;
  KIObjectBase* (*cast)(XmlFaces*);
};

constexpr FaceEntry kNodeTable[] = {
    {KIXMLNode1::kId, [](XmlFaces* f) -> KIObjectBase* { return static_cast<KIXMLNode1*>(f); }},
};
constexpr FaceEntry kElementTable[] = {
    {KIXMLElement1::kId, [](XmlFaces* f) -> KIObjectBase* { return static_cast<KIXMLElement1*>(f); }},
};

bool IsElement(const XmlFaces& faces) { return faces.Node().Type() == TiXmlNode::TINYXML_ELEMENT; }

template <std::size_t N>
KIObjectBase* Find(const FaceEntry (&table)[N], XmlFaces* faces, const KUID& id) {
  for (const FaceEntry& entry : table) {
    if (entry.id == id) return entry.cast(faces);
  }
  return nullptr;
}

template <std::size_t N>
void List(const FaceEntry (&table)[N], KIKUIDList1* list) {
  for (const FaceEntry& entry : table) list->Add(&entry.id);
}

}  // namespace

KIObjectBase* XmlFaces::QueryInterface(const KUID& id) {
  KIObjectBase* face = IsElement(*this) ? Find(kElementTable, this, id) : nullptr;
  return face ? face : Find(kNodeTable, this, id);
}

void XmlFaces::ListInterfaces(KIKUIDList1* list) {
  if (!list) return;
  if (IsElement(*this)) List(kElementTable, list);
  List(kNodeTable, list);
}

const char* XmlFaces::GetName() { return " ## NAME ## [.\\tinyxml]"; }

KIXMLNode1* NodeFace(TiXmlNode* node) {
  if (!node) return nullptr;
  XmlFaces* faces = FacesOf(*node);
  if (!faces) {
    faces = new XmlFaces(*node);
    node->SetUserData(faces);
  }
  return faces;
}

KIXMLElement1* ElementFace(TiXmlElement* element) {
  return element ? static_cast<XmlFaces*>(NodeFace(element)) : nullptr;
}

TiXmlNode* EngineNode(KIXMLNode1* face) { return face ? &static_cast<XmlFaces*>(face)->Node() : nullptr; }

TiXmlElement* EngineElement(KIXMLElement1* face) {
  return face ? &static_cast<XmlFaces*>(face)->Element() : nullptr;
}

void ReleaseFaces(TiXmlNode* root) {
  if (!root) return;
  ForEachInSubtree(root, [](TiXmlNode& node) {
    delete FacesOf(node);
    node.SetUserData(nullptr);
  });
}

void ForgetCopiedFaces(TiXmlNode* copy) {
  if (!copy) return;
  ForEachInSubtree(copy, [](TiXmlNode& node) { node.SetUserData(nullptr); });
}

void ClearChildren(TiXmlNode& node) {
  for (TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) ReleaseFaces(child);
  node.Clear();
}

void XmlDeleter::operator()(TiXmlNode* node) const {
  if (!node) return;
  ReleaseFaces(node);
  if (node->Parent()) {
    node->Parent()->RemoveChild(node);
  } else {
    delete node;
  }
}

XmlOwned<TiXmlNode> CloneNode(const TiXmlNode& node) {
  XmlOwned<TiXmlNode> copy(node.Clone());
  ForgetCopiedFaces(copy.get());
  return copy;
}

void DeleteNode(KIXMLNode1* face) { XmlDeleter{}(EngineNode(face)); }

}  // namespace Kestrova

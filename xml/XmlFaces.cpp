// SPDX-License-Identifier: Apache-2.0
// The conversions between nodes and faces, and the lifetime of node objects.
#include "xml/XmlFaces.h"

#include "xml/XmlNode.h"
#include "xml/XmlWalk.h"

namespace Kestrova {

namespace {

bool IsElement(const TiXmlNode& node) { return node.Type() == TiXmlNode::TINYXML_ELEMENT; }

// The node object attached to `node`, or null. A pointer that an engine copy took over from its source is not
// the copy's own and is ignored.
XmlNodeObject* ObjectOf(const TiXmlNode& node) {
  auto* object = static_cast<XmlNodeObject*>(const_cast<void*>(node.GetUserData()));
  return object && &object->Node() == &node ? object : nullptr;
}

XmlNodeObject* Attach(TiXmlNode& node) {
  XmlNodeObject* object = ObjectOf(node);
  if (object) return object;
  if (IsElement(node)) {
    object = new XmlElementObject(static_cast<TiXmlElement&>(node));
  } else {
    object = new XmlPlainObject(node);
  }
  node.SetUserData(object);
  return object;
}

void Destroy(XmlNodeObject* object) {
  if (object && IsElement(object->Node())) {
    delete static_cast<XmlElementObject*>(object);
  } else {
    delete static_cast<XmlPlainObject*>(object);
  }
}

}  // namespace

KIXMLNode1* NodeFace(TiXmlNode* node) { return node ? Attach(*node) : nullptr; }

KIXMLElement1* ElementFace(TiXmlElement* element) {
  return element ? static_cast<XmlElementObject*>(Attach(*element)) : nullptr;
}

TiXmlNode* EngineNode(KIXMLNode1* face) { return face ? &static_cast<XmlNodeObject*>(face)->Node() : nullptr; }

TiXmlElement* EngineElement(KIXMLElement1* face) {
  return face ? &static_cast<XmlElementObject*>(face)->Element() : nullptr;
}

void ReleaseFaces(TiXmlNode* root) {
  if (!root) return;
  ForEachInSubtree(root, [](TiXmlNode& node) {
    Destroy(ObjectOf(node));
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

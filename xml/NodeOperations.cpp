// SPDX-License-Identifier: Apache-2.0
// The KIXMLNode1 operations of an engine node.
//
// Arguments that must not be null are checked: a null node or text, and a node that is not one of this layer's,
// give the "nothing found" result and change nothing. Before the engine deletes a subtree its faces are freed,
// and every engine copy has the user-data pointers it took over from its source cleared.
#include "xml/XmlFaces.h"
#include "xml/XmlNode.h"

namespace Kestrova {

namespace {

// Whether `node` is `of` or one of its ancestors; linking it below `of` would make a cycle.
bool IsSelfOrAncestor(const TiXmlNode* node, const TiXmlNode* of) {
  for (; of; of = of->Parent()) {
    if (of == node) return true;
  }
  return false;
}

KIXMLNode1* FaceOfCopy(TiXmlNode* copy) {
  ForgetCopiedFaces(copy);
  return NodeFace(copy);
}

}  // namespace

const char* XmlNodeObject::Value() { return node_.Value(); }

void XmlNodeObject::SetValue(const char* value) {
  if (value) node_.SetValue(value);
}

void XmlNodeObject::Clear() { ClearChildren(node_); }

KIXMLNode1* XmlNodeObject::Parent() { return NodeFace(node_.Parent()); }

KIXMLNode1* XmlNodeObject::FirstChild(const char* value) { return value ? NodeFace(node_.FirstChild(value)) : nullptr; }

KIXMLNode1* XmlNodeObject::FirstChild() { return NodeFace(node_.FirstChild()); }

KIXMLNode1* XmlNodeObject::LastChild(const char* value) { return value ? NodeFace(node_.LastChild(value)) : nullptr; }

KIXMLNode1* XmlNodeObject::LastChild() { return NodeFace(node_.LastChild()); }

// The engine asserts that `previous` is a child; a node that is not is taken as if it were one.
KIXMLNode1* XmlNodeObject::IterateChildren(const char* value, KIXMLNode1* previous) {
  if (!value) return nullptr;
  return previous ? previous->NextSibling(value) : FirstChild(value);
}

KIXMLNode1* XmlNodeObject::IterateChildren(KIXMLNode1* previous) {
  return previous ? previous->NextSibling() : FirstChild();
}

KIXMLNode1* XmlNodeObject::InsertEndChild(KIXMLNode1* addThis) {
  TiXmlNode* add = EngineNode(addThis);
  return add ? FaceOfCopy(node_.InsertEndChild(*add)) : nullptr;
}

// Adopts a free-standing node. A node that still has a parent, this node or one of its ancestors, and a
// document (which stands in no tree) are refused: the result is null, and the node stays with its owner.
KIXMLNode1* XmlNodeObject::LinkEndChild(KIXMLNode1* addThis) {
  TiXmlNode* node = EngineNode(addThis);
  if (!node || node->Parent() || node->Type() == TiXmlNode::TINYXML_DOCUMENT || IsSelfOrAncestor(node, &node_)) {
    return nullptr;
  }
  return NodeFace(node_.LinkEndChild(node));
}

KIXMLNode1* XmlNodeObject::InsertBeforeChild(KIXMLNode1* beforeThis, KIXMLNode1* addThis) {
  TiXmlNode* before = EngineNode(beforeThis);
  TiXmlNode* add = EngineNode(addThis);
  if (!before || !add || before->Parent() != &node_) return nullptr;
  return FaceOfCopy(node_.InsertBeforeChild(before, *add));
}

KIXMLNode1* XmlNodeObject::InsertAfterChild(KIXMLNode1* afterThis, KIXMLNode1* addThis) {
  TiXmlNode* after = EngineNode(afterThis);
  TiXmlNode* add = EngineNode(addThis);
  if (!after || !add || after->Parent() != &node_) return nullptr;
  return FaceOfCopy(node_.InsertAfterChild(after, *add));
}

KIXMLNode1* XmlNodeObject::ReplaceChild(KIXMLNode1* replaceThis, KIXMLNode1* withThis) {
  TiXmlNode* old = EngineNode(replaceThis);
  TiXmlNode* with = EngineNode(withThis);
  if (!old || !with || old->Parent() != &node_) return nullptr;
  // The engine refuses a document without deleting anything; otherwise it deletes `old`.
  if (with->Type() != TiXmlNode::TINYXML_DOCUMENT) ReleaseFaces(old);
  return FaceOfCopy(node_.ReplaceChild(old, *with));
}

bool XmlNodeObject::RemoveChild(KIXMLNode1* removeThis) {
  TiXmlNode* child = EngineNode(removeThis);
  if (!child || child->Parent() != &node_) return false;
  ReleaseFaces(child);
  return node_.RemoveChild(child);
}

KIXMLNode1* XmlNodeObject::PreviousSibling(const char* value) {
  return value ? NodeFace(node_.PreviousSibling(value)) : nullptr;
}

KIXMLNode1* XmlNodeObject::PreviousSibling() { return NodeFace(node_.PreviousSibling()); }

KIXMLNode1* XmlNodeObject::NextSibling(const char* value) { return value ? NodeFace(node_.NextSibling(value)) : nullptr; }

KIXMLNode1* XmlNodeObject::NextSibling() { return NodeFace(node_.NextSibling()); }

KIXMLElement1* XmlNodeObject::NextSiblingElement(const char* value) {
  return value ? ElementFace(node_.NextSiblingElement(value)) : nullptr;
}

KIXMLElement1* XmlNodeObject::NextSiblingElement() { return ElementFace(node_.NextSiblingElement()); }

KIXMLElement1* XmlNodeObject::FirstChildElement(const char* value) {
  return value ? ElementFace(node_.FirstChildElement(value)) : nullptr;
}

KIXMLElement1* XmlNodeObject::FirstChildElement() { return ElementFace(node_.FirstChildElement()); }

std::int32_t XmlNodeObject::Type() { return node_.Type(); }

bool XmlNodeObject::NoChildren() { return node_.NoChildren(); }

KIXMLNode1* XmlNodeObject::Clone() { return FaceOfCopy(node_.Clone()); }

}  // namespace Kestrova

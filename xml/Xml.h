// SPDX-License-Identifier: Apache-2.0
// The XML engine's nodes for hosts: making documents, elements and text, and their text form, all through the
// KIXMLNode1 and KIXMLElement1 faces. The nodes made here are the ones the plug-in's Send takes; a host's own
// implementation of KIXMLNode1 is refused there.
//
// Ownership: a node made here is free-standing and owned by its XmlNodePtr until LinkEndChild below hands it to a
// parent. Deleting a node deletes its subtree; the faces of its nodes are gone with it. Navigation results are
// borrowed. A tree is used by one thread at a time; different trees may be used on different threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Kestrova.h"

namespace Kestrova {

// Deletes a free-standing node of this engine (one made here, read by ReadXml or made by Clone) with its subtree.
// A node in a tree belongs to its parent and is left alone (the parent's RemoveChild deletes it), and so are null
// and a node that is not one of this engine's. Nodes the plug-in hands over, such as the chunk in ReceiveChunk,
// are borrowed: never delete them.
void DeleteNode(KIXMLNode1* node);

struct XmlNodeDeleter {
  void operator()(KIXMLNode1* node) const { DeleteNode(node); }
};
using XmlNodePtr = std::unique_ptr<KIXMLNode1, XmlNodeDeleter>;

// Links `child` as the last child of `parent`, which owns it from then on, and returns it. When the parent
// refuses it (KIXMLNode1::LinkEndChild: a document, or the parent itself or one of its ancestors) or either is
// null, the child is deleted and the result is null.
inline KIXMLNode1* LinkEndChild(KIXMLNode1* parent, XmlNodePtr child) {
  KIXMLNode1* linked = parent != nullptr && child != nullptr ? parent->LinkEndChild(child.get()) : nullptr;
  if (linked != nullptr) child.release();
  return linked;
}

// A new empty document (Type 0).
XmlNodePtr NewXmlDocument();

// A new element without attributes or children (Type 1); its KIXMLElement1 face sets attributes
// (QueryFace<KIXMLElement1>). Null for a null name.
XmlNodePtr NewXmlElement(const char* name);

// A new text node (Type 4) holding `text` as it is; it is escaped when written. Null for null text.
XmlNodePtr NewXmlText(const char* text);

// The document that `text` holds: everything up to the end of its first element, read as chunks are read when
// they arrive (white space inside text condensed, entities and character references decoded; anything after the
// first element ignored; a NUL byte ends the text). Null when the text holds no element, when its first element
// does not end, or when it nests more than 100 elements in one another (receivers refuse such text unread).
XmlNodePtr ReadXml(std::string_view text);

// The text form of `node` and its subtree, as chunks travel: no declaration, no indentation, no line breaks; a
// document is written up to and including its first element. Empty for null and for a node that is not one of
// this engine's.
std::string WriteXml(KIXMLNode1* node);

}  // namespace Kestrova

// SPDX-License-Identifier: Apache-2.0
// The host's XML interfaces over the engine's nodes, and ownership of engine trees.
//
// Every engine node carries one face object, made on first request and reached through the node's user-data
// pointer, so the conversions below are constant-time and a node keeps the same interface pointers for its whole
// life. The user-data pointer of every node belongs to this layer.
//
// Faces live until their node is deleted through this layer: by the KIXMLNode1 operations (Clear, ReplaceChild,
// RemoveChild), by XmlDeleter / XmlOwned, or by DeleteNode (xml/Xml.h). Before a node that has handed out a face
// is destroyed in any other way, call ReleaseFaces on it. Engine copies made by hand (Clone, copy constructors,
// InsertEndChild on the engine node) copy the user-data pointers: copy through CloneNode or the KIXMLNode1
// operations instead, which clear them in the copy.
#pragma once

#include <memory>
#include <tinyxml.h>

#include "common/Kestrova.h"

namespace Kestrova {

// Node to interface and back; null gives null. The face pointers of one node never change. A face that is not
// one of this layer's (a host's own node, or one already deleted) gives null, so that anything handed in from
// outside can be checked before the engine touches it.
KIXMLNode1* NodeFace(TiXmlNode* node);
KIXMLElement1* ElementFace(TiXmlElement* element);
TiXmlNode* EngineNode(KIXMLNode1* face);
TiXmlElement* EngineElement(KIXMLElement1* face);

// Frees the faces of `root` and of every node below it; the nodes themselves are untouched.
void ReleaseFaces(TiXmlNode* root);

// Deletes the children of `node` with their subtrees and faces; an element keeps its attributes.
void ClearChildren(TiXmlNode& node);

// Deletes an engine node with its subtree and their faces; a node still in a tree is unlinked first.
struct XmlDeleter {
  void operator()(TiXmlNode* node) const;
};
template <class Node>
using XmlOwned = std::unique_ptr<Node, XmlDeleter>;
using XmlDocumentPtr = XmlOwned<TiXmlDocument>;

template <class Node, class... Args>
XmlOwned<Node> MakeXml(Args&&... args) {
  return XmlOwned<Node>(new Node(std::forward<Args>(args)...));
}

// A free-standing deep copy of `node` whose nodes have no faces yet.
XmlOwned<TiXmlNode> CloneNode(const TiXmlNode& node);

}  // namespace Kestrova

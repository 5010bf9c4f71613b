// SPDX-License-Identifier: Apache-2.0
// The conversions between nodes and faces, and the lifetime of node objects.
#include "xml/XmlFaces.h"

#include <mutex>
#include <unordered_map>

#include "xml/XmlNode.h"
#include "xml/XmlWalk.h"

namespace Kestrova {

namespace {

bool IsElement(const TiXmlNode& node) { return node.Type() == TiXmlNode::TINYXML_ELEMENT; }

// Every face of every live node object, by its address. A face pointer that comes from outside (a host's own
// KIXMLNode1 may be handed in anywhere a node is taken) is recognised by looking its address up here, never by
// casting it on trust. Trees on different threads share the registry, so it is locked.
class FaceRegistry {
 public:
  void Add(XmlNodeObject* object) {
    const std::lock_guard lock(mutex_);
    objects_.emplace(static_cast<KIXMLNode1*>(object), object);
    if (IsElement(object->Node())) objects_.emplace(ElementFaceOf(object), object);
  }

  void Remove(XmlNodeObject* object) {
    const std::lock_guard lock(mutex_);
    objects_.erase(static_cast<KIXMLNode1*>(object));
    if (IsElement(object->Node())) objects_.erase(ElementFaceOf(object));
  }

  // The node object whose face stands at `face`, or null.
  XmlNodeObject* Find(const void* face) {
    const std::lock_guard lock(mutex_);
    const auto found = objects_.find(face);
    return found != objects_.end() ? found->second : nullptr;
  }

 private:
  static const void* ElementFaceOf(XmlNodeObject* object) {
    return static_cast<KIXMLElement1*>(static_cast<XmlElementObject*>(object));
  }

  std::mutex mutex_;
  std::unordered_map<const void*, XmlNodeObject*> objects_;
};

// Never destroyed, so that faces freed late during exit still find it.
FaceRegistry& Registry() {
  static FaceRegistry* registry = new FaceRegistry;
  return *registry;
}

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
  Registry().Add(object);
  node.SetUserData(object);
  return object;
}

void Destroy(XmlNodeObject* object) {
  if (!object) return;
  Registry().Remove(object);
  if (IsElement(object->Node())) {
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

// The registry also holds element faces: the object found must have `face` as its node face.
TiXmlNode* EngineNode(KIXMLNode1* face) {
  XmlNodeObject* object = face ? Registry().Find(face) : nullptr;
  return object && static_cast<KIXMLNode1*>(object) == face ? &object->Node() : nullptr;
}

TiXmlElement* EngineElement(KIXMLElement1* face) {
  XmlNodeObject* object = face ? Registry().Find(face) : nullptr;
  if (!object || !IsElement(object->Node())) return nullptr;
  auto* element = static_cast<XmlElementObject*>(object);
  return static_cast<KIXMLElement1*>(element) == face ? &element->Element() : nullptr;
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

}  // namespace Kestrova

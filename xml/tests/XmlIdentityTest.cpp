// SPDX-License-Identifier: Apache-2.0
// Object identity of node objects: the faces, their tables and the conversions.
#include <gtest/gtest.h>

#include <vector>

#include "common/KUIDList.h"
#include "xml/XmlNode.h"

namespace Kestrova {
namespace {

// What ListInterfaces adds to `list`, after what the list already held.
std::vector<KUID> Listed(KIObjectBase* object, KUIDList& list) {
  object->ListInterfaces(&list);
  std::vector<KUID> ids;
  for (list.Reset(); !list.IsAtEnd(); list.MoveNext()) ids.push_back(*list.GetCurrent());
  return ids;
}

TEST(XmlIdentity, ElementAnswersBothInterfacesThroughEitherFace) {
  auto element = MakeXml<TiXmlElement>("chunk");
  KIXMLNode1* node = NodeFace(element.get());
  KIXMLElement1* face = ElementFace(element.get());
  for (KIObjectBase* base : {static_cast<KIObjectBase*>(node), static_cast<KIObjectBase*>(face)}) {
    EXPECT_EQ(base->QueryInterface(KIXMLNode1::kId), static_cast<KIObjectBase*>(node));
    EXPECT_EQ(base->QueryInterface(KIXMLElement1::kId), static_cast<KIObjectBase*>(face));
    EXPECT_EQ(base->QueryInterface(KIDataTransfer1::kId), nullptr);
    EXPECT_STREQ(base->GetName(), " ## NAME ## [.\\tinyxml]");
  }
}

TEST(XmlIdentity, NonElementsAnswerOnlyTheNodeInterface) {
  auto doc = MakeXml<TiXmlDocument>();
  TiXmlNode* text = doc->LinkEndChild(new TiXmlText("t"));
  for (TiXmlNode* engine : {static_cast<TiXmlNode*>(doc.get()), text}) {
    KIXMLNode1* node = NodeFace(engine);
    EXPECT_EQ(node->QueryInterface(KIXMLNode1::kId), static_cast<KIObjectBase*>(node));
    EXPECT_EQ(node->QueryInterface(KIXMLElement1::kId), nullptr);
    KUIDList list;
    EXPECT_EQ(Listed(node, list), std::vector<KUID>{KIXMLNode1::kId});
  }
}

TEST(XmlIdentity, ElementListsElementBeforeNodeWithoutClearingTheList) {
  auto element = MakeXml<TiXmlElement>("e");
  KUIDList list;
  list.Add(&KIDataTransfer1::kId);
  EXPECT_EQ(Listed(ElementFace(element.get()), list),
            (std::vector<KUID>{KIDataTransfer1::kId, KIXMLElement1::kId, KIXMLNode1::kId}));
}

TEST(XmlIdentity, IdentifierDifferingInOneByteOfData4IsNotFound) {
  auto element = MakeXml<TiXmlElement>("e");
  KUID id = KIXMLNode1::kId;
  id.data4[7] ^= 1;
  EXPECT_EQ(NodeFace(element.get())->QueryInterface(id), nullptr);
}

TEST(XmlIdentity, ConversionsAreStableAndRoundTrip) {
  EXPECT_EQ(NodeFace(nullptr), nullptr);
  EXPECT_EQ(ElementFace(nullptr), nullptr);
  EXPECT_EQ(EngineNode(nullptr), nullptr);
  EXPECT_EQ(EngineElement(nullptr), nullptr);

  auto element = MakeXml<TiXmlElement>("e");
  KIXMLNode1* node = NodeFace(element.get());
  EXPECT_EQ(NodeFace(element.get()), node);
  EXPECT_EQ(EngineNode(node), element.get());
  EXPECT_EQ(EngineElement(ElementFace(element.get())), element.get());
  // Navigation hands out the very same faces.
  TiXmlNode* child = element->LinkEndChild(new TiXmlElement("c"));
  EXPECT_EQ(node->FirstChild(), NodeFace(child));
  EXPECT_EQ(node->FirstChildElement(), ElementFace(child->ToElement()));
  EXPECT_EQ(NodeFace(child)->Parent(), node);
}

}  // namespace
}  // namespace Kestrova

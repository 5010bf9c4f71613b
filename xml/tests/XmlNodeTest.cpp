// SPDX-License-Identifier: Apache-2.0
// Navigation, linking, copying and deleting through KIXMLNode1, and the lifetime of faces. Run under the leak
// checker, every test also shows that no face outlives its node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/Xml.h"
#include "xml/XmlNode.h"
#include "xml/XmlText.h"
#include "xml/tests/ForeignNode.h"

namespace Kestrova {
namespace {

XmlDocumentPtr Parse(const char* text) {
  auto doc = MakeXml<TiXmlDocument>();
  doc->Parse(text);
  return doc;
}

KIXMLNode1* Root(TiXmlDocument& doc) { return NodeFace(doc.RootElement()); }

std::string Text(KIXMLNode1* node) { return WriteXml(*EngineNode(node)); }

std::vector<std::string> ChildValues(KIXMLNode1* node) {
  std::vector<std::string> values;
  for (KIXMLNode1* child = node->FirstChild(); child; child = child->NextSibling()) values.push_back(child->Value());
  return values;
}

TEST(XmlNode, SearchesByValueAreExactAndFindTheNearestMatch) {
  auto doc = Parse("<c><Server/><serv/><server>1</server><x/><server>2</server><x/></c>");
  KIXMLNode1* root = Root(*doc);
  KIXMLNode1* first = root->FirstChild("server");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->FirstChild()->Value(), "1");
  EXPECT_STREQ(root->LastChild("server")->FirstChild()->Value(), "2");
  EXPECT_EQ(first->NextSibling("server"), root->LastChild("server"));
  EXPECT_EQ(root->LastChild("server")->PreviousSibling("server"), first);
  EXPECT_EQ(root->FirstChild("serve"), nullptr);
  EXPECT_EQ(root->FirstChild("SERVER"), nullptr);
  EXPECT_EQ(root->FirstChild(nullptr), nullptr);
  EXPECT_EQ(first->PreviousSibling()->PreviousSibling()->PreviousSibling(), nullptr);
  EXPECT_EQ(root->LastChild()->NextSibling(), nullptr);
}

TEST(XmlNode, IterateChildrenVisitsEveryChildInOrder) {
  auto doc = Parse("<c><a/>t<b/><a/></c>");
  KIXMLNode1* root = Root(*doc);
  std::vector<std::string> all;
  for (KIXMLNode1* child = root->IterateChildren(nullptr); child; child = root->IterateChildren(child)) {
    all.push_back(child->Value());
  }
  EXPECT_EQ(all, (std::vector<std::string>{"a", "t", "b", "a"}));
  EXPECT_EQ(root->IterateChildren(root->LastChild()), nullptr);

  KIXMLNode1* a = root->IterateChildren("a", nullptr);
  EXPECT_EQ(a, root->FirstChild());
  EXPECT_EQ(root->IterateChildren("a", a), root->LastChild());
  EXPECT_EQ(root->IterateChildren("a", root->LastChild()), nullptr);

  // A `previous` that is not a child is taken as if it were one.
  auto other = Parse("<o><x/><a/><b/></o>");
  KIXMLNode1* x = Root(*other)->FirstChild();
  EXPECT_EQ(root->IterateChildren(x), x->NextSibling());
  EXPECT_EQ(root->IterateChildren("b", x), Root(*other)->LastChild());
}

TEST(XmlNode, ElementSearchesSkipOtherKindsAndHandOutTheElementFace) {
  auto doc = Parse("<c><!--note-->text<first/><x/><second/></c>");
  KIXMLNode1* root = Root(*doc);
  KIXMLElement1* first = root->FirstChildElement();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(EngineElement(first)->Value(), "first");
  EXPECT_EQ(first, root->FirstChildElement("first"));
  TiXmlNode* firstNode = EngineElement(first);
  EXPECT_STREQ(EngineElement(NodeFace(firstNode)->NextSiblingElement())->Value(), "x");
  EXPECT_STREQ(EngineElement(NodeFace(firstNode)->NextSiblingElement("second"))->Value(), "second");
  EXPECT_EQ(NodeFace(firstNode)->NextSiblingElement("first"), nullptr);
  EXPECT_EQ(root->FirstChildElement("none"), nullptr);
}

TEST(XmlNode, TypeNumbersFollowTheNodeKind) {
  auto doc = Parse("<?xml version=\"1.0\"?><!DOCTYPE d><!--c--><e>t</e>");
  KIXMLNode1* node = NodeFace(doc.get());
  EXPECT_EQ(node->Type(), 0);
  std::vector<std::int32_t> types;
  for (KIXMLNode1* child = node->FirstChild(); child; child = child->NextSibling()) types.push_back(child->Type());
  EXPECT_EQ(types, (std::vector<std::int32_t>{5, 3, 2, 1}));
  EXPECT_EQ(Root(*doc)->FirstChild()->Type(), 4);
}

TEST(XmlNode, SetValueRenamesAndClearKeepsAttributes) {
  auto doc = Parse("<c k=\"v\"><a/><b><deep/></b></c>");
  KIXMLNode1* root = Root(*doc);
  root->FirstChild()->FirstChild();  // hand out faces below, so Clear has some to free
  root->LastChild()->FirstChild();
  root->SetValue("renamed");
  EXPECT_FALSE(root->NoChildren());
  root->Clear();
  EXPECT_TRUE(root->NoChildren());
  EXPECT_EQ(root->FirstChild(), nullptr);
  EXPECT_EQ(root->LastChild(), nullptr);
  EXPECT_EQ(Text(root), "<renamed k=\"v\" />");
}

TEST(XmlNode, InsertEndChildCopiesAndLeavesTheSourceTree) {
  auto source = Parse("<s><item n=\"1\"><sub/></item></s>");
  auto target = Parse("<t/>");
  KIXMLNode1* item = Root(*source)->FirstChild();
  KIXMLNode1* copy = Root(*target)->InsertEndChild(item);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, item);
  EXPECT_EQ(EngineNode(copy), EngineNode(Root(*target)->FirstChild()));
  EXPECT_EQ(copy->Parent(), Root(*target));
  EXPECT_EQ(item->Parent(), Root(*source));
  // The copy's nodes have faces of their own, not those of the nodes they were copied from.
  EXPECT_NE(copy->FirstChild(), item->FirstChild());
  EXPECT_EQ(EngineNode(copy->FirstChild())->Parent(), EngineNode(copy));
  EXPECT_EQ(WriteXml(*target), "<t><item n=\"1\"><sub /></item></t>");
  EXPECT_EQ(WriteXml(*source), "<s><item n=\"1\"><sub /></item></s>");
  EXPECT_EQ(Root(*target)->InsertEndChild(nullptr), nullptr);
}

TEST(XmlNode, LinkEndChildAdoptsOnlyFreeStandingNodes) {
  auto doc = Parse("<r><a><b/></a></r>");
  KIXMLNode1* root = Root(*doc);
  KIXMLNode1* a = root->FirstChild();
  KIXMLNode1* loose = NodeFace(new TiXmlElement("loose"));
  EXPECT_EQ(root->LinkEndChild(loose), loose);
  EXPECT_EQ(loose->Parent(), root);

  EXPECT_EQ(a->FirstChild()->LinkEndChild(a->FirstChild()), nullptr);  // itself
  EXPECT_EQ(a->FirstChild()->LinkEndChild(NodeFace(doc.get())), nullptr);  // its own document
  EXPECT_EQ(root->LinkEndChild(a->FirstChild()), nullptr);  // still a child of a
  EXPECT_EQ(root->LinkEndChild(nullptr), nullptr);
  EXPECT_EQ(WriteXml(*doc), "<r><a><b /></a><loose /></r>");
}

TEST(XmlNode, LinkingADocumentIsRefused) {
  auto doc = Parse("<r/>");
  auto other = Parse("<inner/>");
  NodeFace(other->RootElement());
  EXPECT_EQ(Root(*doc)->LinkEndChild(NodeFace(other.get())), nullptr);
  EXPECT_TRUE(Root(*doc)->NoChildren());
  EXPECT_EQ(WriteXml(*other), "<inner />");
}

TEST(XmlNode, InsertBeforeAndAfterPlaceACopyBesideAChild) {
  auto doc = Parse("<r><m/></r>");
  auto extra = MakeXml<TiXmlElement>("x");
  KIXMLNode1* root = Root(*doc);
  KIXMLNode1* middle = root->FirstChild();
  KIXMLNode1* before = root->InsertBeforeChild(middle, NodeFace(extra.get()));
  KIXMLNode1* after = root->InsertAfterChild(middle, NodeFace(extra.get()));
  EXPECT_EQ(root->FirstChild(), before);
  EXPECT_EQ(root->LastChild(), after);
  EXPECT_EQ(middle->PreviousSibling(), before);
  EXPECT_EQ(middle->NextSibling(), after);
  EXPECT_EQ(before->Parent(), root);
  EXPECT_EQ(extra->Parent(), nullptr);

  // A reference that is null or not a child changes nothing.
  EXPECT_EQ(root->InsertBeforeChild(nullptr, NodeFace(extra.get())), nullptr);
  EXPECT_EQ(root->InsertAfterChild(root, NodeFace(extra.get())), nullptr);
  EXPECT_EQ(root->InsertAfterChild(middle, nullptr), nullptr);
  auto document = MakeXml<TiXmlDocument>();
  EXPECT_EQ(root->InsertBeforeChild(middle, NodeFace(document.get())), nullptr);
  EXPECT_EQ(root->InsertEndChild(NodeFace(document.get())), nullptr);
  EXPECT_EQ(ChildValues(root), (std::vector<std::string>{"x", "m", "x"}));
}

TEST(XmlNode, ReplaceChildPutsACopyInPlaceAndDeletesTheOld) {
  auto doc = Parse("<r><old><deep/></old></r>");
  auto with = MakeXml<TiXmlElement>("new");
  KIXMLNode1* root = Root(*doc);
  root->FirstChild()->FirstChild();
  KIXMLNode1* copy = root->ReplaceChild(root->FirstChild(), NodeFace(with.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(root->FirstChild(), copy);
  EXPECT_EQ(root->LastChild(), copy);
  EXPECT_EQ(copy->Parent(), root);
  EXPECT_EQ(root->ReplaceChild(root, NodeFace(with.get())), nullptr);
  EXPECT_EQ(copy->ReplaceChild(root, NodeFace(with.get())), nullptr);
  // A document cannot stand in a tree: nothing is replaced.
  auto document = MakeXml<TiXmlDocument>();
  EXPECT_EQ(root->ReplaceChild(copy, NodeFace(document.get())), nullptr);
  EXPECT_EQ(root->FirstChild(), copy);
  EXPECT_EQ(WriteXml(*doc), "<r><new /></r>");
}

TEST(XmlNode, ReplaceChildWithItsOwnDescendant) {
  auto doc = Parse("<r><a><b>t</b></a></r>");
  KIXMLNode1* root = Root(*doc);
  KIXMLNode1* a = root->FirstChild();
  ASSERT_NE(root->ReplaceChild(a, a->FirstChild()), nullptr);
  EXPECT_EQ(WriteXml(*doc), "<r><b>t</b></r>");
}

TEST(XmlNode, RemoveChildDeletesOnlyDirectChildren) {
  auto doc = Parse("<r><a><b/></a><c/></r>");
  KIXMLNode1* root = Root(*doc);
  KIXMLNode1* a = root->FirstChild();
  EXPECT_FALSE(root->RemoveChild(a->FirstChild()));
  EXPECT_FALSE(root->RemoveChild(nullptr));
  EXPECT_EQ(WriteXml(*doc), "<r><a><b /></a><c /></r>");
  EXPECT_TRUE(root->RemoveChild(a));
  EXPECT_EQ(ChildValues(root), std::vector<std::string>{"c"});
}

TEST(XmlNode, CloneIsAFreeStandingEqualTree) {
  auto doc = Parse("<r><e z=\"1\" a=\"2\" m=\"3\"><k>text</k><!--c--><k/></e></r>");
  KIXMLNode1* e = Root(*doc)->FirstChild();
  e->FirstChild();
  KIXMLNode1* clone = e->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Parent(), nullptr);
  EXPECT_EQ(Text(clone), Text(e));
  EXPECT_NE(clone->FirstChild(), e->FirstChild());
  DeleteNode(clone);
  EXPECT_EQ(Text(e), "<e z=\"1\" a=\"2\" m=\"3\"><k>text</k><!--c--><k /></e>");
}

TEST(XmlNode, CloneNodeAndDeleterFreeWholeTrees) {
  auto doc = Parse("<r><a><b/></a></r>");
  for (TiXmlNode* node = doc.get(); node; node = node->FirstChild()) NodeFace(node);
  XmlOwned<TiXmlNode> copy = CloneNode(*doc);
  EXPECT_EQ(copy->GetUserData(), nullptr);
  EXPECT_EQ(WriteXml(*copy), "<r><a><b /></a></r>");
  // Deleting a node that is still in a tree unlinks it first.
  XmlDeleter{}(copy->FirstChild());
  EXPECT_TRUE(copy->NoChildren());
}

// Every operation that puts a node into a tree, given each kind of node a host can hand in (its own
// implementation of KIXMLNode1 too): none may fail an assertion of the engine or make a cycle; each either places
// its copy (or, for LinkEndChild, the node) or yields null and changes nothing.
TEST(XmlNode, StructuralOperationsTakeAnyNodeWithoutBreakingATree) {
  enum class Op { kEnd, kBefore, kAfter, kReplace, kLink };
  enum class Arg { kOwnDocument, kOtherDocument, kOtherDocumentsNode, kParented, kItself, kAncestor, kLoose,
                   kLooseTree, kLooseDeclaration, kLooseComment, kLooseText, kLooseUnknown, kForeign };
  const struct {
    Op op;
    Arg arg;
    const char* tree;  // the tree after the call; null result where it is unchanged
  } cases[] = {
      {Op::kEnd, Arg::kOwnDocument, nullptr},
      {Op::kEnd, Arg::kOtherDocument, nullptr},
      {Op::kEnd, Arg::kOtherDocumentsNode, "<r><a><b /><p /></a><c /></r>"},
      {Op::kEnd, Arg::kParented, "<r><a><b /><c /></a><c /></r>"},
      {Op::kEnd, Arg::kItself, "<r><a><b /><a><b /></a></a><c /></r>"},
      {Op::kEnd, Arg::kAncestor, "<r><a><b /><r><a><b /></a><c /></r></a><c /></r>"},
      {Op::kEnd, Arg::kLooseDeclaration, "<r><a><b /><?xml version=\"1.0\" ?></a><c /></r>"},
      {Op::kEnd, Arg::kLooseUnknown, "<r><a><b /><!x></a><c /></r>"},
      {Op::kBefore, Arg::kOwnDocument, nullptr},
      {Op::kBefore, Arg::kOtherDocument, nullptr},
      {Op::kBefore, Arg::kOtherDocumentsNode, "<r><a><p /><b /></a><c /></r>"},
      {Op::kBefore, Arg::kItself, "<r><a><b /><b /></a><c /></r>"},
      {Op::kBefore, Arg::kAncestor, "<r><a><r><a><b /></a><c /></r><b /></a><c /></r>"},
      {Op::kAfter, Arg::kOwnDocument, nullptr},
      {Op::kAfter, Arg::kOtherDocumentsNode, "<r><a><b /><p /></a><c /></r>"},
      {Op::kAfter, Arg::kParented, "<r><a><b /><c /></a><c /></r>"},
      {Op::kAfter, Arg::kLooseComment, "<r><a><b /><!--n--></a><c /></r>"},
      {Op::kReplace, Arg::kOwnDocument, nullptr},
      {Op::kReplace, Arg::kOtherDocument, nullptr},
      {Op::kReplace, Arg::kOtherDocumentsNode, "<r><a><p /></a><c /></r>"},
      {Op::kReplace, Arg::kItself, "<r><a><b /></a><c /></r>"},
      {Op::kReplace, Arg::kAncestor, "<r><a><r><a><b /></a><c /></r></a><c /></r>"},
      {Op::kReplace, Arg::kLooseText, "<r><a>t</a><c /></r>"},
      {Op::kLink, Arg::kOwnDocument, nullptr},
      {Op::kLink, Arg::kOtherDocument, nullptr},
      {Op::kLink, Arg::kOtherDocumentsNode, nullptr},
      {Op::kLink, Arg::kParented, nullptr},
      {Op::kLink, Arg::kItself, nullptr},
      {Op::kLink, Arg::kAncestor, nullptr},
      {Op::kLink, Arg::kLooseTree, nullptr},  // the free tree that holds the node linked to
      {Op::kLink, Arg::kLoose, "<r><a><b /><x /></a><c /></r>"},
      {Op::kLink, Arg::kLooseDeclaration, "<r><a><b /><?xml version=\"1.0\" ?></a><c /></r>"},
      {Op::kLink, Arg::kLooseText, "<r><a><b />t</a><c /></r>"},
      {Op::kEnd, Arg::kForeign, nullptr},
      {Op::kBefore, Arg::kForeign, nullptr},
      {Op::kAfter, Arg::kForeign, nullptr},
      {Op::kReplace, Arg::kForeign, nullptr},
      {Op::kLink, Arg::kForeign, nullptr},
  };
  for (const auto& c : cases) {
    const auto row = ::testing::Message() << "op " << static_cast<int>(c.op) << ", arg " << static_cast<int>(c.arg);
    auto doc = Parse("<r><a><b/></a><c/></r>");
    auto other = Parse("<o><p/></o>");
    KIXMLNode1* root = Root(*doc);
    KIXMLNode1* a = root->FirstChild();
    KIXMLNode1* b = a->FirstChild();
    testing::ForeignNode foreign;
    const bool onReference = c.op == Op::kBefore || c.op == Op::kAfter || c.op == Op::kReplace;
    XmlOwned<TiXmlNode> loose;
    KIXMLNode1* arg = nullptr;
    switch (c.arg) {
      case Arg::kOwnDocument: arg = NodeFace(doc.get()); break;
      case Arg::kOtherDocument: arg = NodeFace(other.get()); break;
      case Arg::kOtherDocumentsNode: arg = Root(*other)->FirstChild(); break;
      case Arg::kParented: arg = root->LastChild(); break;
      case Arg::kItself: arg = onReference ? b : a; break;
      case Arg::kAncestor: arg = root; break;
      case Arg::kLoose: loose.reset(new TiXmlElement("x")); break;
      case Arg::kLooseTree: loose = CloneNode(*EngineNode(a)); break;
      case Arg::kLooseDeclaration: loose.reset(new TiXmlDeclaration("1.0", "", "")); break;
      case Arg::kLooseComment: loose.reset(new TiXmlComment("n")); break;
      case Arg::kLooseText: loose.reset(new TiXmlText("t")); break;
      case Arg::kLooseUnknown: loose.reset(new TiXmlUnknown); loose->SetValue("!x"); break;
      case Arg::kForeign: arg = &foreign; break;
    }
    if (loose) arg = NodeFace(loose.get());
    // Linking into the free tree's own node would close a cycle.
    KIXMLNode1* target = c.arg == Arg::kLooseTree ? NodeFace(loose.get())->FirstChild() : a;
    KIXMLNode1* result = nullptr;
    switch (c.op) {
      case Op::kEnd: result = target->InsertEndChild(arg); break;
      case Op::kBefore: result = target->InsertBeforeChild(b, arg); break;
      case Op::kAfter: result = target->InsertAfterChild(b, arg); break;
      case Op::kReplace: result = target->ReplaceChild(b, arg); break;
      case Op::kLink: result = target->LinkEndChild(arg); break;
    }
    if (!c.tree) {
      EXPECT_EQ(result, nullptr) << row;
      EXPECT_EQ(WriteXml(*doc), "<r><a><b /></a><c /></r>") << row;
    } else {
      ASSERT_NE(result, nullptr) << row;
      EXPECT_EQ(result->Parent(), target) << row;
      if (c.op != Op::kReplace) {  // replacing may free `arg`
        EXPECT_EQ(result == arg, c.op == Op::kLink) << row;
      }
      if (c.op == Op::kLink) loose.release();
      EXPECT_EQ(WriteXml(*doc), c.tree) << row;
    }
    EXPECT_EQ(WriteXml(*other), "<o><p /></o>") << row;
    EXPECT_EQ(foreign.calls, 0) << row;
  }
}

// A host's own node is no child of any engine node and stands for no engine node: it is refused wherever a
// child is named, and never called.
TEST(XmlNode, AHostsOwnNodeIsRefusedAsTheChildNamedAndNeverCalled) {
  auto doc = Parse("<r><a/></r>");
  KIXMLNode1* root = Root(*doc);
  KIXMLNode1* a = root->FirstChild();
  testing::ForeignNode foreign;
  EXPECT_EQ(root->InsertBeforeChild(&foreign, a), nullptr);
  EXPECT_EQ(root->InsertAfterChild(&foreign, a), nullptr);
  EXPECT_EQ(root->ReplaceChild(&foreign, a), nullptr);
  EXPECT_FALSE(root->RemoveChild(&foreign));
  EXPECT_EQ(EngineNode(&foreign), nullptr);
  EXPECT_EQ(WriteXml(&foreign), "");
  DeleteNode(&foreign);
  EXPECT_EQ(WriteXml(*doc), "<r><a /></r>");
  EXPECT_EQ(foreign.calls, 0);
}

}  // namespace
}  // namespace Kestrova

// SPDX-License-Identifier: Apache-2.0
#include "common/InterfaceTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/KUIDList.h"

namespace Kestrova {
namespace {

// A class with three faces, two identifiers leading to the first, like the transfer object.
class ThreeFaces final
    : public ImplementsInterfaces<ThreeFaces, KIAcceptConfiguration1, KIDataTransfer1, KIScheduledObject> {
 public:
  static constexpr InterfaceTable<ThreeFaces, 4> kInterfaces{
      " ## NAME ## [.\\ThreeFaces]",
      {{{KIAcceptConfiguration1::kId, &CastTo<ThreeFaces, KIAcceptConfiguration1>},
        {KIAcceptConfiguration1::kIdAlternate, &CastTo<ThreeFaces, KIAcceptConfiguration1>},
        {KIDataTransfer1::kId, &CastTo<ThreeFaces, KIDataTransfer1>},
        {KIScheduledObject::kId, &CastTo<ThreeFaces, KIScheduledObject>}}}};

  bool Configure(KIXMLNode1*) override { return true; }
  void Send(KIXMLNode1*) override {}
  void Subscribe(KIChunkReceiver*, const KUID&) override {}
  float RunStep() override { return 1.0f; }
  float GetProgress() override { return 0.0f; }
  bool IsRunning(std::uint64_t) override { return true; }
  void Stop() override {}
  std::int32_t GetSchedulingHintA() override { return 1; }
  std::int32_t GetSchedulingHintB() override { return 0; }
  const char* GetDisplayName() override { return "three"; }
};

// A base class with its own table and a derived class that adds one entry, like the XML node and element.
class Base : public ImplementsInterfaces<Base, KIDirectoryProvider> {
 public:
  static constexpr InterfaceTable<Base, 1> kInterfaces{
      " ## NAME ## [.\\Base]", {{{KIDirectoryProvider::kId, &CastTo<Base, KIDirectoryProvider>}}}};
  void SetDirectory(const char*) override {}
  const char* GetDirectory() override { return "/"; }
};

class Derived final : public ImplementsInterfaces<Derived, Base, KIObjectBaseList1> {
 public:
  static constexpr InterfaceTable<Derived, 1, Base> kInterfaces{
      " ## NAME ## [.\\Derived]", {{{KIObjectBaseList1::kId, &CastTo<Derived, KIObjectBaseList1>}}}};
  void Reset() override {}
  KIObjectBase* GetCurrent() override { return nullptr; }
  bool MoveNext() override { return false; }
  bool IsAtEnd() override { return true; }
  std::uint32_t GetCount() override { return 0; }
  KIObjectBase* GetNext() override { return nullptr; }
  bool IsEmpty() override { return true; }
  void Add(KIObjectBase*) override {}
  void Clear() override {}
};

std::vector<KUID> Listed(KIObjectBase* face) {
  KUIDList list;
  face->ListInterfaces(&list);
  std::vector<KUID> ids;
  for (list.Reset(); !list.IsAtEnd();) ids.push_back(*list.GetNext());
  return ids;
}

class ThreeFacesTest : public ::testing::Test {
 protected:
  ThreeFaces object;
  KIAcceptConfiguration1* configuration = &object;
  KIDataTransfer1* transfer = &object;
  KIScheduledObject* scheduling = &object;
  std::vector<KIObjectBase*> faces{configuration, transfer, scheduling};
};

TEST_F(ThreeFacesTest, EveryFaceAnswersEveryIdentifierAlike) {
  ASSERT_EQ(static_cast<void*>(configuration), static_cast<void*>(&object));
  const struct {
    KUID id;
    KIObjectBase* face;
  } expected[] = {{KIAcceptConfiguration1::kId, configuration},
                  {KIAcceptConfiguration1::kIdAlternate, configuration},
                  {KIDataTransfer1::kId, transfer},
                  {KIScheduledObject::kId, scheduling}};
  for (KIObjectBase* face : faces) {
    for (const auto& entry : expected) {
      EXPECT_EQ(face->QueryInterface(entry.id), entry.face) << ToText(entry.id);
    }
    EXPECT_EQ(face->QueryInterface(KIXMLNode1::kId), nullptr);
    EXPECT_STREQ(face->GetName(), " ## NAME ## [.\\ThreeFaces]");
  }
}

TEST_F(ThreeFacesTest, AnIdentifierDifferingInOneByteOfData4IsNotFound) {
  for (int byte = 0; byte < 8; ++byte) {
    KUID near = KIDataTransfer1::kId;
    near.data4[byte] ^= 0x80;
    EXPECT_EQ(transfer->QueryInterface(near), nullptr) << "data4[" << byte << "]";
  }
}

TEST_F(ThreeFacesTest, ListsTheTableInOrderOnEveryFaceWithoutClearingTheList) {
  const std::vector<KUID> table = {KIAcceptConfiguration1::kId, KIAcceptConfiguration1::kIdAlternate,
                                   KIDataTransfer1::kId, KIScheduledObject::kId};
  for (KIObjectBase* face : faces) EXPECT_EQ(Listed(face), table);

  KUIDList list;
  scheduling->ListInterfaces(&list);
  transfer->ListInterfaces(&list);
  EXPECT_EQ(list.GetCount(), 8u);
  scheduling->ListInterfaces(nullptr);
}

TEST(BaseTable, DerivedClassConsultsItsOwnEntriesThenTheBase) {
  Derived derived;
  KIObjectBaseList1* own = &derived;
  KIDirectoryProvider* inherited = &derived;
  for (KIObjectBase* face : std::vector<KIObjectBase*>{own, inherited}) {
    EXPECT_EQ(face->QueryInterface(KIObjectBaseList1::kId), own);
    EXPECT_EQ(face->QueryInterface(KIDirectoryProvider::kId), inherited);
    EXPECT_EQ(face->QueryInterface(KIScheduledObject::kId), nullptr);
    EXPECT_STREQ(face->GetName(), " ## NAME ## [.\\Derived]");
    EXPECT_EQ(Listed(face), (std::vector<KUID>{KIObjectBaseList1::kId, KIDirectoryProvider::kId}));
  }

  Base base;
  EXPECT_EQ(base.QueryInterface(KIObjectBaseList1::kId), nullptr);
  EXPECT_EQ(Listed(&base), std::vector<KUID>{KIDirectoryProvider::kId});
}

TEST(InterfaceCaster, NullObjectGivesNull) {
  EXPECT_EQ((CastTo<ThreeFaces, KIScheduledObject>(nullptr)), nullptr);
  EXPECT_EQ((CastTo<Derived, KIDirectoryProvider>(nullptr)), nullptr);
}

}  // namespace
}  // namespace Kestrova

// SPDX-License-Identifier: Apache-2.0
#include "ContainerImplementations/ObjectBaseList.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/KUIDList.h"

namespace Kestrova {
namespace {

// Distinct, never dereferenced object addresses: the list must not call what it holds.
KIObjectBase* Fake(int n) { return reinterpret_cast<KIObjectBase*>(0x1000 * n); }

class ObjectBaseListTest : public ::testing::Test {
 protected:
  ObjectBaseList list;
  KIObjectBase* a = Fake(1);
  KIObjectBase* b = Fake(2);
  KIObjectBase* c = Fake(3);
  KIObjectBase* d = Fake(4);

  std::vector<KIObjectBase*> Drain() {
    std::vector<KIObjectBase*> seen;
    while (!list.IsAtEnd()) seen.push_back(list.GetNext());
    return seen;
  }
};

TEST_F(ObjectBaseListTest, NewListIsEmptyWithTheCursorAtTheEnd) {
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(list.IsAtEnd());
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetCurrent(), nullptr);
  EXPECT_FALSE(list.MoveNext());
  EXPECT_EQ(list.GetNext(), nullptr);
  list.Reset();
  EXPECT_TRUE(list.IsAtEnd());
}

TEST_F(ObjectBaseListTest, AddOnAnEmptyListPutsTheCursorOnTheElement) {
  list.Add(a);
  EXPECT_EQ(list.GetCurrent(), a);
  EXPECT_FALSE(list.IsAtEnd());
  EXPECT_FALSE(list.IsEmpty());
}

TEST_F(ObjectBaseListTest, AddWhileOnAnElementLeavesTheCursorThere) {
  list.Add(a);
  list.Add(b);
  list.Add(c);
  EXPECT_EQ(list.GetCurrent(), a);
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(Drain(), (std::vector<KIObjectBase*>{a, b, c}));
}

TEST_F(ObjectBaseListTest, MoveNextStopsAtTheEndWithoutWrapping) {
  list.Add(a);
  list.Add(b);
  EXPECT_TRUE(list.MoveNext());
  EXPECT_EQ(list.GetCurrent(), b);
  EXPECT_FALSE(list.MoveNext());
  EXPECT_TRUE(list.IsAtEnd());
  EXPECT_FALSE(list.MoveNext());
  EXPECT_EQ(list.GetCurrent(), nullptr);
  list.Reset();
  EXPECT_EQ(list.GetCurrent(), a);
}

TEST_F(ObjectBaseListTest, GetNextOnTheLastElementReturnsItThenNull) {
  list.Add(a);
  list.Add(b);
  list.MoveNext();
  EXPECT_EQ(list.GetNext(), b);
  EXPECT_TRUE(list.IsAtEnd());
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_TRUE(list.IsAtEnd());
}

TEST_F(ObjectBaseListTest, AddAfterAnIterationRanOutPutsTheCursorOnTheFirstElement) {
  list.Add(a);
  list.Add(b);
  Drain();
  list.Add(d);
  EXPECT_EQ(list.GetCurrent(), a);
  EXPECT_EQ(Drain(), (std::vector<KIObjectBase*>{a, b, d}));
}

TEST_F(ObjectBaseListTest, NullAndRepeatedPointersAreKeptLikeAnyOther) {
  list.Add(nullptr);
  list.Add(a);
  list.Add(a);
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_FALSE(list.IsAtEnd());
  EXPECT_EQ(Drain(), (std::vector<KIObjectBase*>{nullptr, a, a}));
}

TEST_F(ObjectBaseListTest, ClearEmptiesTheListAndPutsTheCursorAtTheEnd) {
  list.Add(a);
  list.Add(b);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(list.IsAtEnd());
  EXPECT_EQ(list.GetCurrent(), nullptr);
  list.Add(c);
  EXPECT_EQ(list.GetCurrent(), c);
}

TEST_F(ObjectBaseListTest, AnswersItsOneInterfaceAndName) {
  KIObjectBaseList1* face = &list;
  EXPECT_EQ(face->QueryInterface(KIObjectBaseList1::kId), face);
  EXPECT_EQ(face->QueryInterface(KIKUIDList1::kId), nullptr);
  EXPECT_STREQ(face->GetName(), " ## NAME ## [.\\ContainerImplementations]");
  KUIDList ids;
  face->ListInterfaces(&ids);
  ASSERT_EQ(ids.GetCount(), 1u);
  EXPECT_TRUE(*ids.GetCurrent() == KIObjectBaseList1::kId);
}

}  // namespace
}  // namespace Kestrova

// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <vector>

#include "ContainerImplementations/ObjectBaseList.h"
#include "common/HostExports.h"
#include "common/InterfaceTable.h"

namespace Kestrova {
namespace {

// A host object that may or may not answer for KIDirectoryProvider, and counts the queries it gets.
class HostObject final : public ImplementsInterfaces<HostObject, KIDirectoryProvider> {
 public:
  static constexpr InterfaceTable<HostObject, 1> kInterfaces{
      " ## NAME ## [.\\test]", {{{KIDirectoryProvider::kId, &CastTo<HostObject, KIDirectoryProvider>}}}};

  explicit HostObject(bool answers) : answers_(answers) {}

  KIObjectBase* QueryInterface(const KUID& id) override {
    ++queries;
    return answers_ ? ImplementsInterfaces::QueryInterface(id) : nullptr;
  }
  void SetDirectory(const char*) override {}
  const char* GetDirectory() override { return "/keys"; }

  int queries = 0;

 private:
  bool answers_;
};

// What the test host's GetFactoriesWithInterface adds, and what it was asked for.
std::vector<KIObjectBase*> offered;
KUID askedFor{};
int calls = 0;

}  // namespace
}  // namespace Kestrova

extern "C" bool GetFactoriesWithInterface(const Kestrova::KUID* id, Kestrova::KIObjectBaseList1* list) {
  ++Kestrova::calls;
  Kestrova::askedFor = *id;
  for (Kestrova::KIObjectBase* object : Kestrova::offered) list->Add(object);
  return true;
}

namespace Kestrova {
namespace {

class HostLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    offered.clear();
    askedFor = KUID{};
    calls = 0;
  }
};

TEST_F(HostLookupTest, AHostThatAddsNothingGivesNull) {
  EXPECT_EQ(FindHostObject(), nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(askedFor == KIDirectoryProvider::kId);
}

TEST_F(HostLookupTest, OnlyTheFirstObjectIsQueriedEvenWhenItAnswersNull) {
  HostObject first(false), second(true), third(true);
  offered = {&first, &second, &third};
  EXPECT_EQ(FindHostObject(), nullptr);
  EXPECT_EQ(first.queries, 1);
  EXPECT_EQ(second.queries + third.queries, 0);

  HostObject provider(true);
  offered = {&provider, &second};
  EXPECT_EQ(FindHostObject(), static_cast<KIDirectoryProvider*>(&provider));
  EXPECT_EQ(second.queries, 0);
}

TEST_F(HostLookupTest, ANullFirstGivesNullWithoutCallingTheProviderBehindIt) {
  HostObject provider(true);
  offered = {nullptr, &provider};
  EXPECT_EQ(FindHostObject(), nullptr);
  EXPECT_EQ(provider.queries, 0);
}

}  // namespace
}  // namespace Kestrova

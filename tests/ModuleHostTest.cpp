// SPDX-License-Identifier: Apache-2.0
// Loads the built module the way a separately compiled host does and talks to it only through the host's own
// declarations of the contract.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/HostDeclarations.h"

namespace {

using host::Base;
using host::Uuid;

// Records the identifiers a module lists.
struct Ids final : host::IdList {
  std::vector<Uuid> ids;
  Base* QueryInterface(const Uuid&) override { return nullptr; }
  void ListInterfaces(host::IdList*) override {}
  const char* GetName() override { return "ids"; }
  void Reset() override {}
  const Uuid* GetCurrent() override { return nullptr; }
  bool MoveNext() override { return false; }
  bool IsAtEnd() override { return true; }
  std::uint32_t GetCount() override { return static_cast<std::uint32_t>(ids.size()); }
  const Uuid* GetNext() override { return nullptr; }
  bool IsEmpty() override { return ids.empty(); }
  void Add(const Uuid* id) override { ids.push_back(*id); }
  void Clear() override { ids.clear(); }
};

struct Register final : host::ObjectRegister {
  std::vector<host::Scheduled*> registered;
  bool answer = true;
  Base* QueryInterface(const Uuid&) override { return nullptr; }
  void ListInterfaces(host::IdList*) override {}
  const char* GetName() override { return "register"; }
  const char* HostName() override { return "test host"; }
  int HostVersion() override { return 1; }
  std::uint32_t Count() override { return static_cast<std::uint32_t>(registered.size()); }
  host::Scheduled* At(std::uint32_t i) override { return registered.at(i); }
  host::Scheduled* Find(const char*) override { return nullptr; }
  bool Unregister(host::Scheduled*) override { return false; }
  bool RegisterObject(host::Scheduled* object) override {
    registered.push_back(object);
    return answer;
  }
};

struct KeyDirectory final : host::Directory {
  int asked = 0;
  Base* QueryInterface(const Uuid& id) override { return id == host::kDirectory ? this : nullptr; }
  void ListInterfaces(host::IdList*) override {}
  const char* GetName() override { return "directory"; }
  void SetDirectory(const char*) override {}
  const char* GetDirectory() override {
    ++asked;
    return "/nonexistent";
  }
};

// A configuration node that writes down every slot the module calls on it.
struct Node final : host::Node {
  Node(int nodeType, std::string text, std::vector<std::string>* log)
      : type(nodeType), value(std::move(text)), calls(log) {}
  int type;
  std::string value;
  std::vector<std::string>* calls;
  std::vector<Node*> children;

  Node* Record(const std::string& call, Node* result = nullptr) {
    calls->push_back(call);
    return result;
  }
  Base* QueryInterface(const Uuid& id) override { return Record(id == host::kXmlElement ? "element?" : "query?"); }
  void ListInterfaces(host::IdList*) override { Record("ListInterfaces"); }
  const char* GetName() override { return "node"; }
  const char* Value() override {
    Record("Value " + value);
    return value.c_str();
  }
  void SetValue(const char*) override { Record("SetValue"); }
  void Clear() override { Record("Clear"); }
  Node* Parent() override { return Record("Parent"); }
  Node* FirstChild(const char* name) override {
    for (Node* child : children) {
      if (child->value == name) return Record(std::string("FirstChild ") + name, child);
    }
    return Record(std::string("FirstChild ") + name);
  }
  Node* FirstChild() override { return Record("FirstChild", children.empty() ? nullptr : children.front()); }
  int Type() override {
    Record("Type");
    return type;
  }
  bool NoChildren() override { return Record("NoChildren") != nullptr; }
  Node* Clone() override { return Record("Clone"); }
};

// What this host's GetFactoriesWithInterface saw and offers.
Base* offeredDirectory = nullptr;
std::vector<Uuid> factoryQueries;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool GetFactoriesWithInterface(const Uuid* id,
                                                                                 host::ObjectList* list) {
  factoryQueries.push_back(*id);
  if (offeredDirectory != nullptr) list->Add(offeredDirectory);
  return true;
}

namespace {

using GetComponentInfoFunction = bool (*)(host::ObjectRegister*);

class ModuleHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module = dlopen(KSS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    getComponentInfo = reinterpret_cast<GetComponentInfoFunction>(dlsym(module, "GetComponentInfo"));
    ASSERT_NE(getComponentInfo, nullptr) << dlerror();
    ASSERT_TRUE(getComponentInfo(&reg));
    ASSERT_EQ(reg.registered.size(), 1u);
    scheduling = reg.registered.front();
  }
  static void TearDownTestSuite() {
    if (module != nullptr) dlclose(module);
  }
  void TearDown() override {
    offeredDirectory = nullptr;
    factoryQueries.clear();
  }

  static host::Configurable* Configuration() {
    return static_cast<host::Configurable*>(scheduling->QueryInterface(host::kConfig1));
  }
  static host::Transfer* TransferFace() {
    return static_cast<host::Transfer*>(scheduling->QueryInterface(host::kTransfer));
  }

  static inline void* module = nullptr;
  static inline GetComponentInfoFunction getComponentInfo = nullptr;
  static inline Register reg;
  static inline host::Scheduled* scheduling = nullptr;
};

TEST_F(ModuleHostTest, OnlyGetComponentInfoIsVisible) {
  EXPECT_EQ(dlsym(module, "FindHostObject"), nullptr);
  EXPECT_EQ(dlsym(module, "_ZN8Kestrova14FindHostObjectEv"), nullptr);
}

TEST_F(ModuleHostTest, EveryFaceAnswersAlikeAndListsTheTableInOrder) {
  Base* configuration = Configuration();
  Base* transfer = TransferFace();
  ASSERT_NE(configuration, nullptr);
  ASSERT_NE(transfer, nullptr);
  for (Base* face : {configuration, transfer, static_cast<Base*>(scheduling)}) {
    EXPECT_EQ(face->QueryInterface(host::kConfig1), configuration);
    EXPECT_EQ(face->QueryInterface(host::kConfig2), configuration);
    EXPECT_EQ(face->QueryInterface(host::kTransfer), transfer);
    EXPECT_EQ(face->QueryInterface(host::kScheduled), static_cast<Base*>(scheduling));
    EXPECT_EQ(face->QueryInterface(host::kXmlNode), nullptr);
    EXPECT_STREQ(face->GetName(), " ## NAME ## [.\\DataTransfer_SILC]");
    Ids ids;
    face->ListInterfaces(&ids);
    EXPECT_EQ(ids.ids, (std::vector<Uuid>{host::kConfig1, host::kConfig2, host::kTransfer, host::kScheduled}));
  }
}

TEST_F(ModuleHostTest, SchedulingFaceGivesItsFixedAnswers) {
  EXPECT_EQ(scheduling->GetHintA(), 1);
  EXPECT_EQ(scheduling->GetHintB(), 0);
  EXPECT_STREQ(scheduling->GetDisplayName(), "DataTransfer::SILC");
  EXPECT_EQ(scheduling->GetProgress(), 0.0f);
  EXPECT_TRUE(scheduling->IsRunning(0, 0));
}

TEST_F(ModuleHostTest, GetComponentInfoAgainHandsOverTheSameObjectAndPassesTheAnswerThrough) {
  Register second;
  second.answer = false;
  EXPECT_FALSE(getComponentInfo(&second));
  ASSERT_EQ(second.registered.size(), 1u);
  EXPECT_EQ(second.registered.front(), scheduling);
}

TEST_F(ModuleHostTest, ConfigureReadsTheSettingsThroughTheNodeSlotsOnly) {
  std::vector<std::string> calls;
  Node root(1, "configuration", &calls), server(1, "server", &calls), host(4, "127.0.0.1:7000", &calls);
  Node channel(1, "channel", &calls), comment(2, "a comment", &calls);
  root.children = {&server, &channel};
  server.children = {&host};
  channel.children = {&comment};
  EXPECT_TRUE(Configuration()->Configure(&root));
  EXPECT_EQ(calls, (std::vector<std::string>{"FirstChild server", "FirstChild", "Type", "Value 127.0.0.1:7000",
                                             "FirstChild channel", "FirstChild", "Type", "FirstChild sign",
                                             "FirstChild trusted-keys", "FirstChild reconnect",
                                             "FirstChild fallback-servers", "FirstChild server-passphrase",
                                             "FirstChild channel-secret", "FirstChild nickname"}));
}

TEST_F(ModuleHostTest, TheBringUpAsksTheHostForItsKeyDirectory) {
  EXPECT_EQ(scheduling->RunStep(), -1.0f);
  ASSERT_EQ(factoryQueries.size(), 1u);
  EXPECT_TRUE(factoryQueries.front() == host::kDirectory);

  KeyDirectory directory;
  offeredDirectory = &directory;
  scheduling->RunStep();
  EXPECT_EQ(directory.asked, 1);
}

}  // namespace

// A small read-only node tree for a host's configuration: nodes with a type, a value and children, answering
// the KIXMLNode1 operations that reading a configuration uses (FirstChild, Type, Value, NoChildren). The
// operations that change or walk a tree otherwise answer null or false and change nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/InterfaceTable.h"

namespace Kestrova {

class ConfigurationNode final : public ImplementsInterfaces<ConfigurationNode, KIXMLNode1> {
 public:
  static constexpr InterfaceTable<ConfigurationNode, 1> kInterfaces{
      " ## NAME ## [.\\common]", {{{KIXMLNode1::kId, &CastTo<ConfigurationNode, KIXMLNode1>}}}};

  static constexpr std::int32_t kElement = 1;
  static constexpr std::int32_t kComment = 2;
  static constexpr std::int32_t kText = 4;

  ConfigurationNode(std::int32_t type, std::string value) : type_(type), value_(std::move(value)) {}

  // Appends a child and returns it, for building trees in place.
  ConfigurationNode& Add(std::int32_t type, std::string value) {
    children_.push_back(std::make_unique<ConfigurationNode>(type, std::move(value)));
    return *children_.back();
  }
  // An element named `name` holding one text child `text`.
  ConfigurationNode& Setting(const std::string& name, const std::string& text) {
    ConfigurationNode& element = Add(kElement, name);
    element.Add(kText, text);
    return element;
  }

  const char* Value() override { return value_.c_str(); }
  std::int32_t Type() override { return type_; }
  KIXMLNode1* FirstChild() override { return children_.empty() ? nullptr : children_.front().get(); }
  KIXMLNode1* FirstChild(const char* value) override {
    for (auto& child : children_) {
      if (child->value_ == value) return child.get();
    }
    return nullptr;
  }
  bool NoChildren() override { return children_.empty(); }

  void SetValue(const char*) override {}
  void Clear() override {}
  KIXMLNode1* Parent() override { return nullptr; }
  KIXMLNode1* LastChild(const char*) override { return nullptr; }
  KIXMLNode1* LastChild() override { return nullptr; }
  KIXMLNode1* IterateChildren(const char*, KIXMLNode1*) override { return nullptr; }
  KIXMLNode1* IterateChildren(KIXMLNode1*) override { return nullptr; }
  KIXMLNode1* InsertEndChild(KIXMLNode1*) override { return nullptr; }
  KIXMLNode1* LinkEndChild(KIXMLNode1*) override { return nullptr; }
  KIXMLNode1* InsertBeforeChild(KIXMLNode1*, KIXMLNode1*) override { return nullptr; }
  KIXMLNode1* InsertAfterChild(KIXMLNode1*, KIXMLNode1*) override { return nullptr; }
  KIXMLNode1* ReplaceChild(KIXMLNode1*, KIXMLNode1*) override { return nullptr; }
  bool RemoveChild(KIXMLNode1*) override { return false; }
  KIXMLNode1* PreviousSibling(const char*) override { return nullptr; }
  KIXMLNode1* PreviousSibling() override { return nullptr; }
  KIXMLNode1* NextSibling(const char*) override { return nullptr; }
  KIXMLNode1* NextSibling() override { return nullptr; }
  KIXMLElement1* NextSiblingElement(const char*) override { return nullptr; }
  KIXMLElement1* NextSiblingElement() override { return nullptr; }
  KIXMLElement1* FirstChildElement(const char*) override { return nullptr; }
  KIXMLElement1* FirstChildElement() override { return nullptr; }
  KIXMLNode1* Clone() override { return nullptr; }

 private:
  std::int32_t type_;
  std::string value_;
  std::vector<std::unique_ptr<ConfigurationNode>> children_;
};

}  // namespace Kestrova

// SPDX-License-Identifier: Apache-2.0
// A plug-in module loaded by path.
#pragma once

#include <string>
#include <variant>

#include <kestrova/HostExports.h>

namespace Kestrova::host {

class PluginModule {
 public:
  struct LoadError {
    std::string message;
  };

  // Loads the module with dlopen and finds its GetComponentInfo.
  static std::variant<PluginModule, LoadError> Load(const std::string& path);

  PluginModule(PluginModule&& other) noexcept;
  PluginModule& operator=(PluginModule&&) = delete;
  ~PluginModule();

  GetComponentInfoFunction getComponentInfo() const { return getComponentInfo_; }

 private:
  PluginModule(void* handle, GetComponentInfoFunction function) : handle_(handle), getComponentInfo_(function) {}

  void* handle_;
  GetComponentInfoFunction getComponentInfo_;
};

}  // namespace Kestrova::host

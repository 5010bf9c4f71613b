// SPDX-License-Identifier: Apache-2.0
#include "host/PluginModule.h"

#include <dlfcn.h>

namespace Kestrova::host {
namespace {

std::string LastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "not found";
}

}  // namespace

std::variant<PluginModule, PluginModule::LoadError> PluginModule::Load(const std::string& path) {
  // dlopen searches the library path for a bare name; a path that names a file is meant as such.
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return LoadError{"cannot load module " + path + ": " + LastLoaderError()};
  void* symbol = dlsym(handle, "GetComponentInfo");
  if (symbol == nullptr) {
    LoadError error{"module " + path + " has no GetComponentInfo: " + LastLoaderError()};
    dlclose(handle);
    return error;
  }
  return PluginModule(handle, reinterpret_cast<GetComponentInfoFunction>(symbol));
}

PluginModule::PluginModule(PluginModule&& other) noexcept
    : handle_(other.handle_), getComponentInfo_(other.getComponentInfo_) {
  other.handle_ = nullptr;
}

PluginModule::~PluginModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace Kestrova::host

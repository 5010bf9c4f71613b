// SPDX-License-Identifier: Apache-2.0
#include "DataTransfer_SILC/tests/FakeHost.h"

#include <string>

#include "common/HostExports.h"
#include "common/InterfaceTable.h"

namespace Kestrova::fakehost {
namespace {

class KeyDirectory final : public ImplementsInterfaces<KeyDirectory, KIDirectoryProvider> {
 public:
  static constexpr InterfaceTable<KeyDirectory, 1> kInterfaces{
      " ## NAME ## [.\\fakehost]", {{{KIDirectoryProvider::kId, &CastTo<KeyDirectory, KIDirectoryProvider>}}}};
  void SetDirectory(const char* path) override { path_ = path; }
  const char* GetDirectory() override {
    ++queries;
    return path_.c_str();
  }
  bool offered = false;
  int queries = 0;

 private:
  std::string path_;
};

KeyDirectory directory;

}  // namespace

void OfferKeyDirectory(const char* path) {
  directory.offered = path != nullptr;
  if (path != nullptr) directory.SetDirectory(path);
}

int DirectoryQueries() { return directory.queries; }

}  // namespace Kestrova::fakehost

extern "C" bool GetFactoriesWithInterface(const Kestrova::KUID*, Kestrova::KIObjectBaseList1* list) {
  if (!Kestrova::fakehost::directory.offered) return false;
  list->Add(&Kestrova::fakehost::directory);
  return true;
}

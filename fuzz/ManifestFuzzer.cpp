// The manifest parser over arbitrary bytes, as a load hands them over: the
// text followed by two zero bytes. One design manager serves every input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "design/DesignManager.h"
#include "fuzz/FuzzEnvironment.h"

namespace {

DesignManager& Manager() {
  static FuzzEnvironment* environment = new FuzzEnvironment(nullptr);
  static DesignManager* manager = new DesignManager(environment->Env());
  return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Manager();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  text.push_back('\0');
  DesignManager& manager = Manager();
  manager.ParseManifest(text.data());
  char title[128];
  manager.GetDatabaseTitle(title);
  manager.DiscardManifest();
  return 0;
}

// The UI package description reader on arbitrary bytes: it must refuse or accept, never crash. An
// accepted description is also registered, so the linking and sizing that follow the parse run too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ui/package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  keelson::ui::PackageRegistry registry;
  try {
    auto package = registry.AddPackage(std::span<const uint8_t>(data, size), "fuzz/", nullptr);
    for (const auto& item : package->Description().items) package->Item(item.id)->Texture();
  } catch (const keelson::ui::PackageError&) {
  }
  return 0;
}

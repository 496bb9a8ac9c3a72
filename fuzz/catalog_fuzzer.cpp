// libFuzzer target for the device catalog decoder: any byte string either decodes
// or gives no catalog, without crashing, reading out of bounds or growing without
// bound. A decoded catalog is also put through the derived values built from it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devices/device_catalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto catalog = clikora::DeviceCatalog::decode(document);
  if (!catalog) return 0;
  for (const auto& family : catalog->protocolFamilies) {
    (void)family.configuration();
    (void)family.match.specificity();
  }
  for (const auto& row : catalog->devices) {
    const auto configuration = row.configuration();
    if (configuration.dpiOptions.size() > clikora::CatalogDPIRange::maximumOptionCount &&
        !row.dpiOptions) {
      __builtin_trap();  // a range must never give more stages than its cap
    }
  }
  (void)catalog->protocolMatchingDictionaries();
  return 0;
}

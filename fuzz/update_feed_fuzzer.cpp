// libFuzzer target for the update feed's reply: the JSON document an update
// server sends ({"version": "<display version>"}) and the version comparison its
// answer goes through. A version that is taken is short, printable and compares
// consistently; nothing the server sends may crash or hang the check.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/linux_updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using clikora::platform::LinuxUpdater;
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  if (const auto version = LinuxUpdater::feedVersion(document)) {
    if (version->empty() || version->size() > 64) std::abort();
    for (const char c : *version)
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        std::abort();
    if (LinuxUpdater::isNewerVersion(*version, *version)) std::abort();
    if (LinuxUpdater::isNewerVersion(*version, "1.2.0") &&
        LinuxUpdater::isNewerVersion("1.2.0", *version))
      std::abort();
  }
  // Any two texts compare one way at most.
  const auto split = document.find('\n');
  if (split != std::string_view::npos) {
    const auto candidate = document.substr(0, split);
    const auto current = document.substr(split + 1);
    if (LinuxUpdater::isNewerVersion(candidate, current) &&
        LinuxUpdater::isNewerVersion(current, candidate))
      std::abort();
  }
  return 0;
}

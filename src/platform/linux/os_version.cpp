/*
 * Builds a readable system description from the PRETTY_NAME line of an os-release file and the
 * kernel release from uname, joining whichever are present and falling back to "Linux" when
 * neither is.
 */
#include "platform/linux/os_version.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <string_view>

namespace clikora::platform {
namespace {

std::string prettyName(const std::filesystem::path& osRelease) {
  std::ifstream file(osRelease);
  std::string line;
  constexpr std::string_view key = "PRETTY_NAME=";
  while (std::getline(file, line)) {
    if (!line.starts_with(key)) continue;
    std::string value = line.substr(key.size());
    // One pair of matching quotes is stripped, so "Debian 12" in double quotes gives Debian 12;
    // mismatched quotes are kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  // A missing file or no PRETTY_NAME line gives empty, and the caller then uses only the kernel
  // part.
  return {};
}

}  // namespace

std::string operatingSystemVersionString(const std::filesystem::path& osRelease) {
  std::string kernel;
  utsname names{};
  if (uname(&names) == 0) kernel = std::string("Kernel ") + names.release;
  const std::string distribution = prettyName(osRelease);
  if (distribution.empty()) return kernel.empty() ? std::string("Linux") : kernel;
  if (kernel.empty()) return distribution;
  return distribution + " (" + kernel + ")";
}

}  // namespace clikora::platform

#pragma once

#include <filesystem>
#include <string>

namespace clikora::platform {

// The human-readable version of the running system: the distribution's pretty
// name from os-release followed by the kernel release, e.g.
// "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)"; only the kernel part
// when os-release is missing.
[[nodiscard]] std::string operatingSystemVersionString(
    const std::filesystem::path& osRelease = "/etc/os-release");

}  // namespace clikora::platform

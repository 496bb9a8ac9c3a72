#include "platform/linux/os_version.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace clikora {
namespace {

TEST(OperatingSystemVersion, DistributionNameThenKernel) {
  // A name of this process's own, since tests run side by side.
  const auto path =
      std::filesystem::temp_directory_path() / ("clikora-os-release-" + std::to_string(::getpid()));
  {
    std::ofstream file(path);
    file
        << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n";
  }
  const std::string withRelease = platform::operatingSystemVersionString(path);
  std::filesystem::remove(path);
  EXPECT_EQ(withRelease.rfind("Debian GNU/Linux 12 (bookworm) (Kernel ", 0), 0u) << withRelease;

  const std::string withoutRelease = platform::operatingSystemVersionString(path);
  EXPECT_EQ(withoutRelease.rfind("Kernel ", 0), 0u) << withoutRelease;
}

}  // namespace
}  // namespace clikora

/*
 * Checks the bundle a Linux build reads its settings from. Info values mix ones fixed at build
 * time with the map given to the constructor. Resources are read only from plain files lying
 * directly in the resource folder, and environment lookups go to the process environment. Each
 * test builds its own bundle and points it at a nonexistent folder when resources play no part.
 */
#include "platform/linux/linux_bundle.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "temp_directory.hpp"

namespace clikora::platform {
namespace {

namespace fs = std::filesystem;

// The given map cannot override the build: its CFBundleVersion entry still reads back as
// CLIKORA_EXPECTED_BUILD_NUMBER. A key that neither the build nor the map supplies yields nullopt.
TEST(LinuxBundleTest, InfoComesFromTheBuildPlusTheGivenValues) {
  const LinuxBundle bundle(
      {{"PostHogHost", "https://example.test"}, {"CFBundleVersion", "not the build number"}},
      "/nonexistent");

  EXPECT_EQ(bundle.bundleIdentifier(), "com.orvane.Presswick");
  EXPECT_EQ(bundle.infoValue("CFBundleShortVersionString"), CLIKORA_EXPECTED_VERSION);
  EXPECT_EQ(bundle.infoValue("CFBundleVersion"), CLIKORA_EXPECTED_BUILD_NUMBER);
  EXPECT_EQ(bundle.infoValue("PostHogHost"), "https://example.test");
  EXPECT_EQ(bundle.infoValue("PostHogProjectToken"), std::nullopt);
}

TEST(LinuxBundleTest, ReadsResourcesOnlyFromInsideItsFolder) {
  testing::TemporaryDirectory temp;
  const fs::path resources = temp.path() / "resources";
  fs::create_directories(resources / "sub");
  // A resource is found by its name joined to its type with a dot, so "DeviceCatalog" plus "json"
  // reads DeviceCatalog.json, and an empty type means the bare name, as with README.
  testing::writeFile(resources / "DeviceCatalog.json", R"({"schemaVersion": 2})");
  testing::writeFile(resources / "README", "no extension");
  testing::writeFile(resources / "sub" / "inner.json", "inner");
  // This file sits one level above the resource folder, so the parent-path cases below can show it
  // stays out of reach.
  testing::writeFile(temp.path() / "secret.json", "outside");
  fs::create_directories(resources / "folder.json");
  const LinuxBundle bundle({}, resources);

  EXPECT_EQ(bundle.resourceContents("DeviceCatalog", "json"), R"({"schemaVersion": 2})");
  EXPECT_EQ(bundle.resourceContents("README", ""), "no extension");

  struct Case {
    const char* name;
    std::string resourceName;
    std::string type;
  };
  // Every entry must give nullopt: a missing file, a folder carrying the right name, an empty
  // name, any path separator or parent step in either the name or the type, and a NUL byte. The
  // NUL case builds its string with an explicit length of 15 so the NUL and the trailing x are
  // kept rather than cutting the name short.
  const std::vector<Case> refused = {
      {"missing file", "Missing", "json"},
      {"wrong type", "DeviceCatalog", "plist"},
      {"folder", "folder", "json"},
      {"empty name", "", "json"},
      {"parent folder", "../secret", "json"},
      {"parent in type", "x", "/../../secret.json"},
      {"dot dot alone", "..", "json"},
      {"subfolder", "sub/inner", "json"},
      {"absolute path", "/etc/passwd", ""},
      {"NUL in name", std::string("DeviceCatalog\0x", 15), "json"},
  };
  for (const auto& [name, resourceName, type] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(bundle.resourceContents(resourceName, type), std::nullopt);
  }
}

// The default folder is "resources" beside the file /proc/self/exe links to, and a
// default-constructed bundle uses that same folder.
TEST(LinuxBundleTest, TheDefaultResourceFolderIsBesideTheExecutable) {
  const fs::path executable = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(LinuxBundle::defaultResourceDirectory(), executable.parent_path() / "resources");
  EXPECT_EQ(LinuxBundle().resourceDirectory(), executable.parent_path() / "resources");
}

TEST(LinuxBundleTest, ReadsTheProcessEnvironment) {
  // Adding the process ID to the variable name keeps test processes running at the same time from
  // clashing.
  const std::string variable = "CLIKORA_BUNDLE_TEST_" + std::to_string(::getpid());
  ASSERT_EQ(::setenv(variable.c_str(), " value ", 1), 0);
  const LinuxBundle bundle({}, "/nonexistent");

  // The value comes back as set, spaces included. An unset name, an empty name and a name
  // containing '=' all give nullopt.
  EXPECT_EQ(bundle.environmentValue(variable), " value ");
  EXPECT_EQ(bundle.environmentValue(variable + "_UNSET"), std::nullopt);
  EXPECT_EQ(bundle.environmentValue(""), std::nullopt);
  EXPECT_EQ(bundle.environmentValue(variable + "=x"), std::nullopt);
  ::unsetenv(variable.c_str());
  EXPECT_EQ(bundle.environmentValue(variable), std::nullopt);
}

}  // namespace
}  // namespace clikora::platform

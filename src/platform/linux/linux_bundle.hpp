#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle.hpp"

namespace clikora::platform {

// The installed application as a bundle: identifier "com.orvane.Presswick"; info
// values from the build ("CFBundleShortVersionString" is the project version,
// "CFBundleVersion" the build number) plus the values given at construction;
// resources read from `<resources directory>/<name>.<type>`; environment from the
// process.
class LinuxBundle final : public Bundle {
 public:
  using InfoMap = std::map<std::string, std::string, std::less<>>;

  // `extraInfo` adds info keys (e.g. service settings); the two version keys of the
  // build always keep their values. An empty `resourceDirectory` means the
  // `resources` folder beside the running executable.
  explicit LinuxBundle(InfoMap extraInfo = {}, std::filesystem::path resourceDirectory = {});

  // The `resources` folder beside the running executable.
  [[nodiscard]] static std::filesystem::path defaultResourceDirectory();

  [[nodiscard]] const std::filesystem::path& resourceDirectory() const {
    return resourceDirectory_;
  }

  [[nodiscard]] std::string bundleIdentifier() const override;
  [[nodiscard]] std::optional<std::string> infoValue(std::string_view key) const override;
  // None when the file is missing or unreadable, and for a name or type that could
  // reach outside the resources folder (containing '/', ".." or a NUL).
  [[nodiscard]] std::optional<std::string> resourceContents(std::string_view name,
                                                            std::string_view type) const override;
  [[nodiscard]] std::optional<std::string> environmentValue(std::string_view name) const override;

 private:
  InfoMap info_;
  std::filesystem::path resourceDirectory_;
};

}  // namespace clikora::platform

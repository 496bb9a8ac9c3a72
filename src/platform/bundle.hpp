#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace clikora::platform {

// The application bundle: its identity, its info keys ("CFBundleShortVersionString",
// "CFBundleVersion" and service settings), its resources and the process environment.
class Bundle {
 public:
  virtual ~Bundle() = default;

  [[nodiscard]] virtual std::string bundleIdentifier() const = 0;
  // A value from the bundle's info; none when the key is absent.
  [[nodiscard]] virtual std::optional<std::string> infoValue(std::string_view key) const = 0;
  // The contents of a bundled resource, e.g. ("DeviceCatalog", "json").
  [[nodiscard]] virtual std::optional<std::string> resourceContents(
      std::string_view name, std::string_view type) const = 0;
  [[nodiscard]] virtual std::optional<std::string> environmentValue(
      std::string_view name) const = 0;
};

}  // namespace clikora::platform

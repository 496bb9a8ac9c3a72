#pragma once

#include <map>
#include <string>

#include "platform/bundle.hpp"

namespace clikora::sim {

// A bundle whose info keys, resources and environment are plain maps set by the test.
class SimBundle final : public platform::Bundle {
 public:
  std::string identifier = "com.orvane.Presswick";
  std::map<std::string, std::string, std::less<>> info = {{"CFBundleShortVersionString", "1.0.0"},
                                                          {"CFBundleVersion", "1"}};
  // Keyed by "name.type", e.g. "DeviceCatalog.json".
  std::map<std::string, std::string, std::less<>> resources;
  std::map<std::string, std::string, std::less<>> environment;

  [[nodiscard]] std::string bundleIdentifier() const override { return identifier; }
  [[nodiscard]] std::optional<std::string> infoValue(std::string_view key) const override;
  [[nodiscard]] std::optional<std::string> resourceContents(std::string_view name,
                                                            std::string_view type) const override;
  [[nodiscard]] std::optional<std::string> environmentValue(std::string_view name) const override;
};

}  // namespace clikora::sim

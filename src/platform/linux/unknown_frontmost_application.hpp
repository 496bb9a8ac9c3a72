#pragma once

#include <optional>
#include <string>

#include "platform/events.hpp"

namespace clikora::platform {

// The application in front, where the session cannot be asked: there is no
// portable way to learn it on Wayland, so it is always none.
class UnknownFrontmostApplication final : public FrontmostApplication {
 public:
  [[nodiscard]] std::optional<std::string> bundleIdentifier() const override {
    return std::nullopt;
  }
};

}  // namespace clikora::platform

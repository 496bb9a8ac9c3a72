#pragma once

#include <optional>
#include <string>

namespace clikora::platform {

// The state of the application's entry among the programs started at login.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The application's login item: started with the user's session or not.
// Registering and unregistering may fail; they return the failure's description.
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  [[nodiscard]] virtual LoginItemStatus status() const = 0;
  // None on success, else a readable description of the error.
  virtual std::optional<std::string> registerItem() = 0;
  virtual std::optional<std::string> unregisterItem() = 0;
};

}  // namespace clikora::platform

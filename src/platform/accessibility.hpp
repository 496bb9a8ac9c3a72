#pragma once

namespace clikora::platform {

// Whether the system lets this process watch and post the session's input
// events. Asking with a prompt makes the system (or the program on its behalf)
// explain how to grant the permission when it is missing; the answer is the
// state at the moment of asking, never waiting for the user.
class Accessibility {
 public:
  virtual ~Accessibility() = default;
  [[nodiscard]] virtual bool isProcessTrusted() const = 0;
  virtual bool isProcessTrusted(bool prompt) = 0;
  // Shows the user where the permission is granted, without asking the system
  // again.
  virtual void openSettings() = 0;
};

}  // namespace clikora::platform

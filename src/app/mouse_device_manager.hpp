#pragma once

#include "base/observable.hpp"

namespace clikora {

// The device model that the window and the status menu read. For now it keeps
// only the window's switch for live device read-outs; discovery, identity and
// drivers arrive with the full device manager, which takes this one's place.
class MouseDeviceManager final : public ObservableObject {
 public:
  MouseDeviceManager() = default;

  // Whether the main window counts as visible, so live read-outs for it may run.
  // An unchanged value does nothing.
  void setDevicePageUpdatesEnabled(bool enabled) {
    if (enabled == devicePageUpdatesEnabled_) return;
    devicePageUpdatesEnabled_ = enabled;
  }
  [[nodiscard]] bool devicePageUpdatesEnabled() const { return devicePageUpdatesEnabled_; }

 private:
  bool devicePageUpdatesEnabled_ = true;
};

}  // namespace clikora

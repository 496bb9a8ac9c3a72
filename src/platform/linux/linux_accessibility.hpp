#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.hpp"

namespace clikora::platform {

// Input access on Linux: the process counts as trusted when it can open every
// mouse's event device for reading and the virtual-input device for writing. The
// mice are the event devices whose capabilities hold relative X and Y motion and
// a left button, and not the keys that make udev call them keyboards too: the
// rule keeps those closed, as it keeps keyboards. Asking with a prompt while
// access is missing hands the explanation of how to grant it (a udev rule with
// the `uaccess` tag) to the presenter given at construction; so does opening the
// settings.
class LinuxAccessibility final : public Accessibility {
 public:
  using Presenter = std::function<void(const std::string& message)>;

  // The udev rule lines that grant this access to the user at the seat: the
  // virtual-input device, and the event nodes of the mice that are no keyboards.
  // The installed rule holds them too.
  static constexpr std::string_view inputRuleLines =
      "KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", "
      "OPTIONS+=\"static_node=uinput\"\n"
      "SUBSYSTEM==\"input\", KERNEL==\"event*\", ENV{ID_INPUT_MOUSE}==\"1\", "
      "ENV{ID_INPUT_KEYBOARD}!=\"1\", TAG+=\"uaccess\"\n";

  struct Options {
    std::filesystem::path sysClassInput = "/sys/class/input";
    std::filesystem::path devInput = "/dev/input";
    std::filesystem::path uinput = "/dev/uinput";
    // Shows the explanation; empty: written to standard error.
    Presenter presenter;
  };

  LinuxAccessibility();
  explicit LinuxAccessibility(Options options);

  [[nodiscard]] bool isProcessTrusted() const override;
  bool isProcessTrusted(bool prompt) override;
  // Shows how to grant access through the presenter; checks nothing.
  void openSettings() override;

  // The event devices of the connected mice that are no keyboards.
  [[nodiscard]] std::vector<std::filesystem::path> mouseEventDevices() const;
  // How to grant access, with the udev rule to install.
  [[nodiscard]] static std::string grantInstructions();

 private:
  void presentInstructions() const;

  Options options_;
};

// True when a capability bitmap as sysfs prints it (hexadecimal words, most
// significant first, separated by spaces) has bit `bit` set.
[[nodiscard]] bool capabilityBitSet(const std::string& bitmap, unsigned bit);

}  // namespace clikora::platform

// Writes Clikora's udev rule from the device catalog, at build time, so that the
// devices the rule opens and the devices the drivers talk to cannot drift apart:
//
//   clikora_udev_rule_generator <DeviceCatalog.json> <rule file to write>
//
// The rule lets the user at the seat (the "uaccess" tag, applied by logind) read
// the event nodes of the mice that are no keyboards, create virtual input devices
// through /dev/uinput, and read and write the hidraw nodes of exactly the HID
// devices a driver of the catalog talks to through that node, each by bus, vendor
// and product id (a driver that speaks through the Bluetooth stack needs no
// node). Any fault in the catalog fails the build rather than widening or
// silently narrowing the rule.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devices/catalog_matching.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_driver_factory.hpp"
#include "platform/linux/linux_accessibility.hpp"

namespace clikora {
namespace {

constexpr std::string_view introduction =
    R"(# Clikora: lets the user at the seat (the "uaccess" tag, applied by logind) use
# what the program needs, and nothing else. No group membership is needed.
# Made from resources/DeviceCatalog.json when Clikora is built; do not edit.
#
# Mice: read their event nodes, and create virtual input devices. /dev/uinput lets
# every program the user runs create input devices, and so type keystrokes and
# move the pointer. Keyboards stay closed (see 71-clikora-keyboards.rules to open
# them), and so does a node that udev marks as mouse and keyboard at once (a
# keyboard with a touchpad or pointing stick on one node): reading its pointer
# would read its keystrokes too.
)";

constexpr std::string_view hidrawSection =
    R"(
# Hardware settings: read and write the hidraw nodes of the mice and receivers
# that Clikora's drivers talk to through them, matched by the bus, vendor and
# product id of the HID device above the node, so that battery, DPI, report rate
# and lighting can be read and set. A mouse whose driver reaches it through the
# Bluetooth stack instead, and every other HID device, keep their default access.
ACTION=="remove", GOTO="clikora_hidraw_end"
SUBSYSTEM!="hidraw", GOTO="clikora_hidraw_end"
)";

constexpr std::string_view footer = "LABEL=\"clikora_hidraw_end\"\n";

// The kernel's name of a HID device starts "BBBB:VVVV:PPPP." (bus, vendor,
// product in upper-case hexadecimal); the rest is a running number.
std::optional<std::string> kernelNamePattern(const HIDMatchDefinition& match) {
  if (!match.bus) return std::nullopt;
  const std::string bus = catalog::lowercased(*match.bus);
  std::uint32_t busNumber = 0;
  if (bus == "usb") {
    busNumber = 0x0003;
  } else if (bus == "bluetooth") {
    busNumber = 0x0005;
  } else {
    return std::nullopt;
  }
  const auto vendor = catalog::hexValue(match.vendorID);
  const auto product = catalog::hexValue(match.productID);
  if (!vendor || !product || *vendor < 0 || *vendor > 0xFFFF || *product < 0 || *product > 0xFFFF)
    return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%04X:%04X.*", busNumber, static_cast<unsigned>(*vendor),
                static_cast<unsigned>(*product));
  return std::string(text);
}

// The rule text; none, with the reason on `error`, when a driven device names a
// driver the program does not have or cannot be named by bus, vendor and product id.
std::optional<std::string> ruleText(const DeviceCatalog& catalog, std::ostream& error) {
  std::ostringstream rule;
  // The input lines are the ones the program itself shows when access is missing.
  rule << introduction << platform::LinuxAccessibility::inputRuleLines << hidrawSection;
  std::set<std::string> written;
  const auto add = [&](const std::string& id, const std::optional<std::string>& name,
                       const std::string& driver, const HIDMatchDefinition& match) {
    const auto throughNode = MouseDeviceDriverFactory::talksThroughHIDDevice(driver);
    if (!throughNode) {
      error << "catalog entry " << id << " names the unknown driver " << driver << "\n";
      return false;
    }
    if (!*throughNode) {
      rule << "# " << id << (name ? ": " + *name : std::string())
           << ": not opened, its driver speaks through the Bluetooth stack\n";
      return true;
    }
    const auto pattern = kernelNamePattern(match);
    if (!pattern) {
      error << "catalog entry " << id
            << " has a driver but no bus (usb or bluetooth), vendor id and product id\n";
      return false;
    }
    if (!written.insert(*pattern).second) return true;
    rule << "# " << id << (name ? ": " + *name : std::string()) << '\n'
         << "KERNELS==\"" << *pattern << "\", TAG+=\"uaccess\"\n";
    return true;
  };
  bool ok = true;
  for (const auto& row : catalog.devices)
    if (row.driver) ok = add(row.id, row.name, *row.driver, row.match) && ok;
  for (const auto& receiver : catalog.receivers)
    ok = add(receiver.id, receiver.name, receiver.driver, receiver.match) && ok;
  if (!ok) return std::nullopt;
  rule << footer;
  return rule.str();
}

int run(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: clikora_udev_rule_generator <DeviceCatalog.json> <rule file>\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::ostringstream document;
  document << input.rdbuf();
  const auto catalog = DeviceCatalog::decode(document.str());
  if (!catalog) {
    std::cerr << argv[1] << ": not a valid device catalog\n";
    return 1;
  }
  const auto text = ruleText(*catalog, std::cerr);
  if (!text) return 1;
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output << *text;
  output.close();
  if (!output) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace clikora

int main(int argc, char** argv) {
  return clikora::run(argc, argv);
}

// libFuzzer target for what udev and sysfs say about a hidraw node: the sysfs
// chain from the HID device up (HID_ID, HID_NAME, HID_PHYS and HID_UNIQ, the USB
// device's attributes, Bluetooth and uhid parents), mapped to the HID properties
// of the device and of its ancestors, with its report descriptor; and the charge
// a power supply gives. The input is text, one node after another, separated by
// lines "--":
//   <subsystem> <devtype or -> <sysname>
//   KEY=value       a uevent property
//   @name=value     a sysfs attribute
// After a line "==" the rest is the report descriptor's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid_descriptor.hpp"
#include "platform/linux/udev_hid_properties.hpp"
#include "platform/linux/udev_sysfs.hpp"

namespace {

using clikora::platform::SysfsNode;

std::string_view nextLine(std::string_view& text) {
  const auto end = text.find('\n');
  const auto line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

std::string_view nextWord(std::string_view& line) {
  const auto end = line.find(' ');
  const auto word = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
  return word;
}

SysfsNode nodeFrom(std::string_view header) {
  SysfsNode node;
  node.subsystem = nextWord(header);
  const auto devtype = nextWord(header);
  node.devtype = devtype == "-" ? std::string_view() : devtype;
  node.sysname = header;
  return node;
}

void addEntry(SysfsNode& node, std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const bool attribute = line.starts_with('@');
  const auto key = line.substr(attribute ? 1 : 0, equals - (attribute ? 1 : 0));
  auto& map = attribute ? node.attributes : node.properties;
  map.insert_or_assign(std::string(key), std::string(line.substr(equals + 1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace platform = clikora::platform;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<SysfsNode> chain;
  bool startsNode = true;
  while (!text.empty()) {
    const auto line = nextLine(text);
    if (line == "==") break;
    if (line == "--") {
      startsNode = true;
    } else if (startsNode) {
      chain.push_back(nodeFrom(line));
      startsNode = false;
    } else {
      addEntry(chain.back(), line);
    }
  }
  const auto descriptor = platform::hid::parseReportDescriptor(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));

  const auto properties = platform::hidDeviceProperties(chain, descriptor);
  const auto ancestors = platform::hidAncestorProperties(chain);
  if (!chain.empty() && ancestors.size() != chain.size() - 1) std::abort();
  (void)properties;

  for (const auto& node : chain) {
    for (const auto* map : {&node.properties, &node.attributes}) {
      for (const auto& [key, value] : *map) {
        if (key == "HID_ID") (void)platform::parseHidID(value);
        if (key == "HID_PHYS") (void)platform::usbLocationID(value);
        if (key == "POWER_SUPPLY_CAPACITY" || key == "capacity") {
          const auto percent = platform::udev_sysfs::capacityPercent(value.c_str());
          if (percent && (*percent < 0 || *percent > 100)) std::abort();
        }
      }
    }
  }
  return 0;
}

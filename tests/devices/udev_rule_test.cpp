// The udev rule made from the shipped catalog at build time: it opens the hidraw
// nodes of exactly the devices a driver talks to through them, and nothing else of
// the same vendors, and the event nodes of mice that are no keyboards. The rule is
// read the way udev reads it: a hidraw node is granted when a KERNELS pattern of
// the hidraw section matches the name of the HID device above the node (shell
// glob, as udev compares); an event node when every match of a granting line
// before that section holds for it.

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "devices/catalog_matching.hpp"
#include "devices/device_catalog.hpp"
#include "devices/mouse_device_driver_factory.hpp"
#include "support/child_process.hpp"

namespace clikora {
namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

// The hidraw section of a rule: the KERNELS patterns of its granting lines. A
// granting line of any other shape fails the test, since this reading would not
// see what it grants.
std::vector<std::string> hidrawGrants(const std::string& rule) {
  const std::string start = R"(SUBSYSTEM!="hidraw", GOTO="clikora_hidraw_end")";
  const std::string end = R"(LABEL="clikora_hidraw_end")";
  const std::string prefix = R"(KERNELS==")";
  const std::string suffix = R"(", TAG+="uaccess")";
  std::vector<std::string> patterns;
  bool inside = false;
  bool ended = false;
  for (const auto& line : lines(rule)) {
    if (line == start) {
      inside = true;
    } else if (line == end) {
      ended = inside;
      inside = false;
    } else if (inside && !line.empty() && line.front() != '#') {
      const bool wellFormed = line.starts_with(prefix) && line.ends_with(suffix) &&
                              line.size() > prefix.size() + suffix.size();
      EXPECT_TRUE(wellFormed) << "unexpected line in the hidraw section: " << line;
      if (wellFormed)
        patterns.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
  }
  EXPECT_TRUE(ended) << "the hidraw section is not closed";
  return patterns;
}

// An input event node as udev sees it: its kernel name and its properties.
struct EventNode {
  std::string kernel;
  std::map<std::string, std::string> properties;
};

// Whether a line of the rule before its hidraw section gives the node to the
// seat's user: the line tags "uaccess" and each of its matches holds. A match
// this reading does not know fails the test, since it would not see what the
// line grants.
bool grantsEventNode(const std::string& rule, const EventNode& node) {
  const std::string hidrawStart = R"(ACTION=="remove", GOTO="clikora_hidraw_end")";
  for (const auto& line : lines(rule)) {
    if (line == hidrawStart) break;
    if (line.empty() || line.front() == '#' || line.find(R"(TAG+="uaccess")") == std::string::npos)
      continue;
    bool holds = true;
    std::istringstream keys(line);
    for (std::string key; std::getline(keys >> std::ws, key, ',');) {
      const auto equal = key.find("==");
      const auto unequal = key.find("!=");
      const auto operatorAt = std::min(equal, unequal);
      if (operatorAt == std::string::npos) continue;  // an assignment
      const std::string name = key.substr(0, operatorAt);
      const std::string quoted = key.substr(operatorAt + 2);
      if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        ADD_FAILURE() << "unexpected value in: " << line;
        return false;
      }
      const std::string pattern = quoted.substr(1, quoted.size() - 2);
      std::string value;
      if (name == "SUBSYSTEM") {
        value = "input";
      } else if (name == "KERNEL") {
        value = node.kernel;
      } else if (name.starts_with("ENV{") && name.ends_with("}")) {
        const auto found = node.properties.find(name.substr(4, name.size() - 5));
        if (found != node.properties.end()) value = found->second;
      } else {
        ADD_FAILURE() << "unexpected match " << name << " in: " << line;
        return false;
      }
      const bool matches = ::fnmatch(pattern.c_str(), value.c_str(), 0) == 0;
      if (matches != (operatorAt == equal)) holds = false;
    }
    if (holds) return true;
  }
  return false;
}

bool grants(const std::vector<std::string>& patterns, const std::string& hidDeviceName) {
  for (const auto& pattern : patterns)
    if (::fnmatch(pattern.c_str(), hidDeviceName.c_str(), 0) == 0) return true;
  return false;
}

// The kernel's name of a HID device: bus, vendor and product in upper-case
// hexadecimal, then a running number.
std::string hidDeviceName(std::uint32_t bus, std::int64_t vendor, std::int64_t product) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%04X:%04X.00A7", bus, static_cast<unsigned>(vendor),
                static_cast<unsigned>(product));
  return text;
}

std::string hidDeviceName(const HIDMatchDefinition& match) {
  const auto bus = catalog::lowercased(match.bus.value_or(""));
  return hidDeviceName(bus == "bluetooth" ? 0x05U : 0x03U, *catalog::hexValue(match.vendorID),
                       *catalog::hexValue(match.productID));
}

class GeneratedUdevRule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(catalog) << "resources/DeviceCatalog.json does not decode";
    ASSERT_FALSE(rule.empty()) << CLIKORA_UDEV_RULE << " was not made";
    patterns = hidrawGrants(rule);
  }

  const std::optional<DeviceCatalog> catalog =
      DeviceCatalog::decode(fileText(std::string(CLIKORA_RESOURCE_DIR) + "/DeviceCatalog.json"));
  const std::string rule = fileText(CLIKORA_UDEV_RULE);
  std::vector<std::string> patterns;
};

TEST_F(GeneratedUdevRule, OpensEveryDeviceADriverTalksToThroughItsNode) {
  int usb = 0;
  int throughBluetoothStack = 0;
  for (const auto& row : catalog->devices) {
    if (!row.driver) continue;
    const auto name = hidDeviceName(row.match);
    if (MouseDeviceDriverFactory::talksThroughHIDDevice(*row.driver).value_or(true)) {
      EXPECT_TRUE(grants(patterns, name)) << row.id << " (" << name << ") is not opened";
      usb += name.starts_with("0003:") ? 1 : 0;
    } else {
      // Its driver speaks GATT through the Bluetooth stack: nothing reads the node.
      EXPECT_FALSE(grants(patterns, name)) << row.id << " (" << name << ") is opened";
      ++throughBluetoothStack;
    }
  }
  ASSERT_FALSE(catalog->receivers.empty());
  for (const auto& receiver : catalog->receivers) {
    const auto name = hidDeviceName(receiver.match);
    EXPECT_TRUE(grants(patterns, name)) << receiver.id << " (" << name << ") is not opened";
  }
  // Both kinds occur: the Razer mice over USB, the Orochi V2 over Bluetooth.
  EXPECT_GT(usb, 10);
  EXPECT_GT(throughBluetoothStack, 0);
  // Every node of the mouse's HID device is opened, whatever its running number.
  EXPECT_TRUE(grants(patterns, "0003:1532:007A.0001"));
  EXPECT_TRUE(grants(patterns, "0003:1532:007A.1F3C2"));
}

TEST_F(GeneratedUdevRule, KeepsEveryOtherDeviceOfTheSameVendorsClosed) {
  struct Closed {
    const char* what;
    std::string hidDevice;
  };
  const std::vector<Closed> closed{
      {"Logitech G915 keyboard, wired", hidDeviceName(0x03, 0x046D, 0xC33E)},
      {"Logitech G915 keyboard's LIGHTSPEED receiver", hidDeviceName(0x03, 0x046D, 0xC541)},
      {"Logitech Unifying receiver", hidDeviceName(0x03, 0x046D, 0xC52B)},
      {"Logitech G Pro X headset", hidDeviceName(0x03, 0x046D, 0x0AAA)},
      {"Razer BlackWidow V3 keyboard", hidDeviceName(0x03, 0x1532, 0x024E)},
      {"SteelSeries Apex Pro keyboard", hidDeviceName(0x03, 0x1038, 0x1610)},
      {"SteelSeries Arctis 7 headset", hidDeviceName(0x03, 0x1038, 0x12AD)},
      // Catalog rows no driver serves are only recognised, never talked to.
      {"SteelSeries Rival 110 (no driver)", hidDeviceName(0x03, 0x1038, 0x1729)},
      {"Logitech MX Master 3 over Bluetooth (no driver)", hidDeviceName(0x05, 0x046D, 0xB023)},
      // A USB row's ids on the other bus are another device.
      {"Razer DeathAdder V2's ids over Bluetooth", hidDeviceName(0x05, 0x1532, 0x0084)},
      {"Razer Orochi V2's ids over USB", hidDeviceName(0x03, 0x1532, 0x0095)},
      // Its driver reaches it through BlueZ, never through the node.
      {"Razer Orochi V2 over Bluetooth", hidDeviceName(0x05, 0x1532, 0x0095)},
  };
  for (const auto& device : closed)
    EXPECT_FALSE(grants(patterns, device.hidDevice)) << device.what << " is opened";
}

TEST_F(GeneratedUdevRule, KeepsUinputAndTheHidrawSectionsStart) {
  const auto ruleLines = lines(rule);
  const auto has = [&](const std::string& line) {
    return std::find(ruleLines.begin(), ruleLines.end(), line) != ruleLines.end();
  };
  EXPECT_TRUE(
      has(R"(KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess", OPTIONS+="static_node=uinput")"));
  EXPECT_TRUE(has(R"(ACTION=="remove", GOTO="clikora_hidraw_end")"));
}

// Only mice are read; a node that is a keyboard too would give away keystrokes.
TEST_F(GeneratedUdevRule, OpensTheEventNodesOfMiceThatAreNoKeyboards) {
  struct Case {
    const char* what;
    EventNode node;
    bool opened;
  };
  const std::vector<Case> cases{
      {"a mouse", {"event5", {{"ID_INPUT", "1"}, {"ID_INPUT_MOUSE", "1"}}}, true},
      {"a mouse with extra keys",
       {"event6", {{"ID_INPUT", "1"}, {"ID_INPUT_MOUSE", "1"}, {"ID_INPUT_KEY", "1"}}},
       true},
      {"a keyboard with a pointing stick on one node",
       {"event7", {{"ID_INPUT", "1"}, {"ID_INPUT_MOUSE", "1"}, {"ID_INPUT_KEYBOARD", "1"}}},
       false},
      {"a keyboard",
       {"event8", {{"ID_INPUT", "1"}, {"ID_INPUT_KEY", "1"}, {"ID_INPUT_KEYBOARD", "1"}}},
       false},
      {"a touchpad", {"event9", {{"ID_INPUT", "1"}, {"ID_INPUT_TOUCHPAD", "1"}}}, false},
      {"a mouse's legacy node", {"mouse0", {{"ID_INPUT", "1"}, {"ID_INPUT_MOUSE", "1"}}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(grantsEventNode(rule, c.node), c.opened) << c.what;
}

// A catalog entry with a driver that cannot be named by bus, vendor and product id
// would need a wider grant, and one naming a driver the program lacks cannot be
// judged: the generator refuses it and writes nothing.
TEST(UdevRuleGenerator, RefusesAnEntryItCannotNameNarrowly) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("clikora-udev-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* what;
    const char* driver;
    const char* device;
  };
  const char* razer = "razer-vendor-90";
  const std::vector<Case> cases{
      {"no product id", razer, R"({"bus": "usb", "vendorID": "0x1532"})"},
      {"no bus", razer, R"({"vendorID": "0x1532", "productID": "0x0084"})"},
      {"another bus", razer, R"({"bus": "i2c", "vendorID": "0x1532", "productID": "0x0084"})"},
      {"product id out of range", razer,
       R"({"bus": "usb", "vendorID": "0x1532", "productID": "0x10084"})"},
      // Whether the node is needed is not known for a driver the program lacks.
      {"an unknown driver", "razer-vendor-91",
       R"({"bus": "usb", "vendorID": "0x1532", "productID": "0x0084"})"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.what);
    const auto catalogPath = folder / "catalog.json";
    const auto rulePath = folder / "70-clikora.rules";
    std::ofstream(catalogPath)
        << R"({"schemaVersion": 2, "protocolFamilies": [], "devices": [{"id": "broken", )"
        << R"("driver": ")" << entry.driver << R"(", "match": )" << entry.device << "}]}";
    testing::ChildProcess generator(
        {CLIKORA_UDEV_RULE_GENERATOR, catalogPath.string(), rulePath.string()}, {});
    EXPECT_TRUE(generator.waitForOutput("catalog entry broken", std::chrono::seconds(30)))
        << generator.output();
    const auto status = generator.waitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_FALSE(std::filesystem::exists(rulePath));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace clikora

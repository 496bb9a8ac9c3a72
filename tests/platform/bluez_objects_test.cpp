/*
 * Checks the functions that read BlueZ state from an ObjectTree, the map of object paths to
 * interfaces and properties that the object manager reports. Each test builds a fresh tree with
 * mouseTree and edits its own copy, so no state is shared between tests. change takes a map of new
 * property values and then a list of property names to drop, and remove takes interface names.
 * device, devices, gattServices, gattCharacteristics and managerState read the tree, while
 * managerStateForError and statusForError turn D-Bus error names into radio states and call
 * statuses.
 */
#include "platform/linux/bluez_objects.hpp"

#include <gtest/gtest.h>

#include "platform/hid_descriptor.hpp"
#include "platform/hid_descriptor_fixtures.hpp"
#include "platform/linux/udev_hid_properties.hpp"
#include "platform/udev_hid_fixtures.hpp"

namespace clikora::platform::bluez {
namespace {

namespace bt = bluetooth;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* adapterPath = "/org/bluez/hci0";
constexpr const char* devicePath = "/org/bluez/hci0/dev_D2_48_5A_11_22_33";

// Builds one powered adapter, a connected device with Device1 and Battery1, one GATT service and
// one notifying characteristic below it; the device's Adapter property names adapterPath, and
// pointing it elsewhere makes device() fail.
ObjectTree mouseTree() {
  ObjectTree tree;
  tree.add(adapterPath, {{"org.bluez.Adapter1",
                          {{"Address", std::string("00:1A:7D:DA:71:13")}, {"Powered", true}}}});
  // The UUIDs list holds one valid short-form UUID and one malformed entry, so DeviceFacts can
  // show that a bad entry is skipped while the device still reads.
  tree.add(devicePath, {{"org.bluez.Device1",
                         {{"Address", std::string("D2:48:5A:11:22:33")},
                          {"Adapter", std::string(adapterPath)},
                          {"Name", std::string("MX Master 3")},
                          {"Connected", true},
                          {"UUIDs", std::vector<std::string>{"0000180f-0000-1000-8000-00805f9b34fb",
                                                             "not a uuid"}}}},
                        {"org.bluez.Battery1", {{"Percentage", std::int64_t{64}}}}});
  tree.add(std::string(devicePath) + "/service0010",
           {{"org.bluez.GattService1",
             {{"UUID", std::string("52401523-f97c-7f90-0e7f-6c6f4e36db1c")},
              {"Device", std::string(devicePath)}}}});
  tree.add(std::string(devicePath) + "/service0010/char0011",
           {{"org.bluez.GattCharacteristic1",
             {{"UUID", std::string("52401525-f97c-7f90-0e7f-6c6f4e36db1c")},
              {"Service", std::string(devicePath) + "/service0010"},
              {"Notifying", true}}}});
  return tree;
}

// The HID properties built from the sysfs and report-descriptor fixtures must give the same
// PhysicalDeviceUniqueID string as the identifier that device() derives from Device1, so one mouse
// seen through both layers matches.
TEST(BluezObjects, OneMouseIsNamedAlikeByTheHidLayerAndByBlueZ) {
  const auto hidProperties =
      hidDeviceProperties(test::sysfs::lowEnergyBluetooth(),
                          hid::parseReportDescriptor(test::descriptors::hidppInterface));
  const auto info = device(mouseTree(), devicePath);
  ASSERT_TRUE(info);
  EXPECT_EQ(hid::stringValue(hidProperties.at("PhysicalDeviceUniqueID")),
            info->identifier.toString());
}

TEST(BluezObjects, DeviceFacts) {
  const auto info = device(mouseTree(), devicePath);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "MX Master 3");
  EXPECT_TRUE(info->connected);
  // ServicesResolved is absent from the tree, and it reads as false instead of making the device
  // unreadable.
  EXPECT_FALSE(info->servicesResolved);
  // Only the valid UUID is kept, expanded from its short form 0x180F; "not a uuid" is dropped.
  EXPECT_EQ(info->serviceUuids, std::vector<bt::GattUuid>{bt::GattUuid::fromShort(0x180F)});
  EXPECT_TRUE(info->hasBattery);
  EXPECT_EQ(info->batteryPercentage, 64);
  EXPECT_EQ(devices(mouseTree()).size(), 1U);

  // A device whose adapter or address does not read names nothing.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, Value>>{{"Address", std::string("garbage")},
                                                  {"Adapter", std::string("/org/bluez/hci9")},
                                                  {"Address", true}}) {
    // Each case overwrites one property on a fresh tree: an unparseable address, an adapter path
    // with no adapter object, and an address of the wrong variant type (bool); each must make
    // device() return nothing.
    auto tree = mouseTree();
    tree.change(devicePath, "org.bluez.Device1", {{name, value}}, {});
    EXPECT_FALSE(device(tree, devicePath)) << name;
  }
  auto outOfRange = mouseTree();
  // A Percentage of 101 is out of range, so the device still reads but its level becomes nullopt.
  outOfRange.change(devicePath, "org.bluez.Battery1", {{"Percentage", std::int64_t{101}}}, {});
  EXPECT_EQ(device(outOfRange, devicePath)->batteryPercentage, std::nullopt);
}

TEST(BluezObjects, TreeFollowsAddedChangedAndRemovedInterfaces) {
  auto tree = mouseTree();
  // Connected is set and Name is dropped in one change, so name reads as nullopt, not as a stale
  // value.
  tree.change(devicePath, "org.bluez.Device1", {{"Connected", false}}, {"Name"});
  EXPECT_FALSE(device(tree, devicePath)->connected);
  EXPECT_EQ(device(tree, devicePath)->name, std::nullopt);
  // A change for an unknown object or interface is dropped.
  tree.change("/nowhere", "org.bluez.Device1", {{"Connected", true}}, {});
  // Neither change applies: the first path is not in the tree and the second interface is not on
  // the object, so connected stays false instead of a new interface being added.
  tree.change(devicePath, "org.bluez.Nothing1", {{"Connected", true}}, {});
  EXPECT_FALSE(device(tree, devicePath)->connected);

  tree.remove(devicePath, {"org.bluez.Battery1"});
  EXPECT_FALSE(device(tree, devicePath)->hasBattery);
  // Without Device1 the path is no longer a device at all, so device() fails and devices() is
  // empty.
  tree.remove(devicePath, {"org.bluez.Device1"});
  EXPECT_FALSE(device(tree, devicePath));
  EXPECT_TRUE(devices(tree).empty());
}

TEST(BluezObjects, GattObjectsOfADeviceAndAService) {
  const auto tree = mouseTree();
  const auto services = gattServices(tree, devicePath);
  ASSERT_EQ(services.size(), 1U);
  // toString prints upper-case hex, whatever the case of the source string.
  EXPECT_EQ(services[0].uuid.toString(), "52401523-F97C-7F90-0E7F-6C6F4E36DB1C");
  const auto characteristics = gattCharacteristics(tree, services[0].path);
  ASSERT_EQ(characteristics.size(), 1U);
  EXPECT_TRUE(characteristics[0].notifying);
  EXPECT_TRUE(gattServices(tree, "/org/bluez/hci0/dev_other").empty());
}

TEST(BluezObjects, RadioState) {
  // An empty tree has no adapter, which reads as unsupported, not as poweredOff.
  EXPECT_EQ(managerState(ObjectTree{}), bt::ManagerState::unsupported);
  auto tree = mouseTree();
  EXPECT_EQ(managerState(tree), bt::ManagerState::poweredOn);
  tree.change(adapterPath, "org.bluez.Adapter1", {{"Powered", false}}, {});
  EXPECT_EQ(managerState(tree), bt::ManagerState::poweredOff);

  struct Case {
    const char* error;
    bt::ManagerState state;
  };
  // Permission errors map to unauthorized, an absent bus name maps to unsupported, and NoReply
  // maps to unknown.
  for (const auto& c : std::vector<Case>{
           {"org.freedesktop.DBus.Error.AccessDenied", bt::ManagerState::unauthorized},
           {"org.bluez.Error.NotAuthorized", bt::ManagerState::unauthorized},
           {"org.freedesktop.DBus.Error.ServiceUnknown", bt::ManagerState::unsupported},
           {"org.freedesktop.DBus.Error.NameHasNoOwner", bt::ManagerState::unsupported},
           {"org.freedesktop.DBus.Error.NoReply", bt::ManagerState::unknown},
       })
    EXPECT_EQ(managerStateForError(c.error), c.state) << c.error;
}

TEST(BluezObjects, CallErrors) {
  struct Case {
    const char* error;
    bt::Status status;
  };
  // NotAuthorized gives notPermitted here, though managerStateForError gives unauthorized for it;
  // an empty name falls back to failed, as Failed does.
  for (const auto& c : std::vector<Case>{
           {"org.bluez.Error.NotPermitted", bt::Status::notPermitted},
           {"org.bluez.Error.NotAuthorized", bt::Status::notPermitted},
           {"org.bluez.Error.NotConnected", bt::Status::notConnected},
           {"org.bluez.Error.NotSupported", bt::Status::unsupported},
           {"org.freedesktop.DBus.Error.NoReply", bt::Status::timeout},
           {"org.bluez.Error.Failed", bt::Status::failed},
           {"", bt::Status::failed},
       })
    EXPECT_EQ(statusForError(c.error), c.status) << c.error;
}

}  // namespace
}  // namespace clikora::platform::bluez

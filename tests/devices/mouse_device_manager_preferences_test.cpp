/*
 * Checks how the mouse device manager loads, migrates and stores its per-mouse preferences in user
 * defaults: managed IDs, menu-bar display modes, visible info fields and custom names. Each test
 * seeds the harness's in-memory defaults before calling start, because the manager reads them when
 * it is built. It then checks both the manager's published values and what was written back. Write
 * logs are cleared after seeding, so expectations count only the manager's own writes. Later tests
 * drive the setters and check the sorted, trimmed forms that reach storage, and the change
 * announcements the harness counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "mouse_device_manager_test_support.hpp"

namespace clikora {
namespace {

using Field = MenuBarDeviceInfoField;
using Mode = MenuBarDeviceDisplayMode;

// Keys in the in-memory defaults. kOldMenuIDs is an older plain ID list that the display-mode
// tests show is read as a fallback for modes. kFieldsVersion marks whether the info fields have
// had their battery migration.
const std::string kManaged = "com.orvane.Presswick.managedMouseDeviceIDs";
const std::string kOldMenuIDs = "com.orvane.Presswick.menuBarMouseDeviceIDs";
const std::string kModes = "com.orvane.Presswick.menuBarMouseDeviceDisplayModes";
const std::string kFields = "com.orvane.Presswick.menuBarMouseDeviceInfoFields";
const std::string kFieldsVersion = "com.orvane.Presswick.menuBarMouseDeviceInfoFieldsVersion";
const std::string kNames = "com.orvane.Presswick.mouseDeviceNames";

// Each test gets a fresh harness; defaults aliases its store so seeding and checks read directly.
class DevicePreferences : public ::testing::Test {
 protected:
  testing::DeviceManagerHarness harness;
  sim::MemoryUserDefaults& defaults = harness.defaults;
};

// With nothing stored, the only writes are an empty fields map and then version 2, in that order.
// Managed IDs and modes are not written at all, and the metrics queue label is fixed at start.
TEST_F(DevicePreferences, FirstStartWritesOnlyTheEmptyInfoFieldsAtVersionTwo) {
  auto& manager = harness.start();
  EXPECT_TRUE(manager.managedDeviceIDs->empty());
  EXPECT_TRUE(manager.menuBarDeviceDisplayModes->empty());
  EXPECT_TRUE(manager.menuBarDeviceInfoFields->empty());
  EXPECT_EQ(harness.queueLabel, "com.orvane.Presswick.mouseDeviceMetrics");
  const std::vector<sim::MemoryUserDefaults::Write> expected = {
      {kFields, platform::DefaultsValue{platform::StringArrayMap{}}},
      {kFieldsVersion, platform::DefaultsValue{std::int64_t{2}}}};
  EXPECT_EQ(defaults.writes(), expected);
}

// Stored fields without a version are migrated: battery is added to each set and unknown names
// such as bogus and other are dropped. So b keeps only battery, and the sorted result is written
// back with version 2.
TEST_F(DevicePreferences, InfoFieldsGainBatteryOnceWhenMigrated) {
  defaults.set(kFields, platform::StringArrayMap{{"a", {"dpi"}}, {"b", {"bogus", "other"}}});
  auto& manager = harness.start();
  EXPECT_EQ(manager.menuBarDeviceInfoFields->at("a"), (std::set{Field::battery, Field::dpi}));
  EXPECT_EQ(manager.menuBarDeviceInfoFields->at("b"), std::set{Field::battery});
  EXPECT_EQ(defaults.stringArrayMapValue(kFields),
            (platform::StringArrayMap{{"a", {"battery", "dpi"}}, {"b", {"battery"}}}));
  EXPECT_EQ(defaults.integerValue(kFieldsVersion), 2);
}

// At version 2 the map is taken as stored, with no battery added and nothing written. The only
// value for b is unknown, so it loads as an empty set that hides every fact, while an ID with no
// entry counts as showing all.
TEST_F(DevicePreferences, InfoFieldsAtVersionTwoLoadAsStoredWithoutWriting) {
  defaults.set(kFields, platform::StringArrayMap{{"a", {"dpi"}}, {"b", {"bogus"}}});
  defaults.setInteger(kFieldsVersion, 2);
  defaults.clearWriteLog();
  auto& manager = harness.start();
  EXPECT_EQ(manager.menuBarDeviceInfoFields->at("a"), std::set{Field::dpi});
  EXPECT_TRUE(defaults.writes().empty());
  // Every fact hidden: nothing to show for that mouse.
  EXPECT_FALSE(manager.isMenuBarInfoFieldVisible(Field::name, "b"));
  EXPECT_FALSE(manager.hasVisibleMenuBarInfo("b"));
  EXPECT_TRUE(manager.hasVisibleMenuBarInfo("never-stored"));
}

// Entries whose mode is hidden or unknown are dropped on load, and a missing entry reads as
// hidden. The older list's z is ignored because a modes map of the right kind exists.
TEST_F(DevicePreferences, DisplayModesDropHiddenAndUnknownValues) {
  defaults.set(kModes, platform::StringMap{{"a", "hidden"}, {"b", "menu"}, {"c", "sideways"}});
  defaults.set(kOldMenuIDs, platform::StringArray{"z"});
  auto& manager = harness.start();
  EXPECT_EQ(manager.menuBarDeviceDisplayModes.get(),
            (std::map<std::string, Mode>{{"b", Mode::menu}}));
  EXPECT_EQ(manager.menuBarDisplayMode("a"), Mode::hidden);
}

// A modes value that is not a string map falls back to the older ID list, and each ID becomes
// menu. The duplicate x collapses, and the result is not written back under the modes key.
TEST_F(DevicePreferences, DisplayModesOfAnotherKindFallBackToTheOlderListUnwritten) {
  defaults.setInteger(kModes, 3);
  defaults.set(kOldMenuIDs, platform::StringArray{"x", "y", "x"});
  defaults.clearWriteLog();
  auto& manager = harness.start();
  EXPECT_EQ(manager.menuBarDeviceDisplayModes.get(),
            (std::map<std::string, Mode>{{"x", Mode::menu}, {"y", Mode::menu}}));
  EXPECT_TRUE(defaults.writes(kModes).empty());
}

// The managed list loads into a set, so the duplicate b collapses. Names are sanitized on read:
// runs of whitespace become one space and the ends are trimmed. A name of only whitespace
// therefore counts as none, and displayName falls back to the product name.
TEST_F(DevicePreferences, ManagedIDsLoadAsStoredAndNamesSanitized) {
  defaults.set(kManaged, platform::StringArray{"b", "a", "b"});
  defaults.set(kNames, platform::StringMap{{"a", "  Desk\tmouse\n"}, {"b", "\r\n"}});
  auto& manager = harness.start();
  EXPECT_EQ(manager.managedDeviceIDs.get(), (std::set<std::string>{"a", "b"}));
  MouseDevice device;
  device.id = "a";
  device.productName = "Product";
  EXPECT_EQ(manager.displayName(device), "Desk mouse");
  device.id = "b";
  EXPECT_EQ(manager.displayName(device), "Product");  // a blank stored name is none
}

// With no custom name, the model name wins over the product name once it is set.
TEST_F(DevicePreferences, DisplayNameFallsBackToModelThenProduct) {
  auto& manager = harness.start();
  MouseDevice device;
  device.id = "m";
  device.productName = "Product";
  EXPECT_EQ(manager.displayName(device), "Product");
  device.modelName = "Model";
  EXPECT_EQ(manager.displayName(device), "Model");
}

// Naming a connected mouse with its own product name, after trimming, clears the stored name. An
// unconnected ID has no product name to compare against, so the same text is stored for it.
// Clearing with blanks writes once, and each of the four calls is announced.
TEST_F(DevicePreferences, SetDisplayNameTrimsAndTreatsTheProductNameAsNoName) {
  harness.connect(testing::mouseProperties(0x1234, 0x1, 1, "Office Mouse"));
  auto& manager = harness.start();
  const std::string id = harness.record("Office Mouse").id;
  auto watching = harness.watch();

  manager.setDisplayName("  Left hand \n", id);
  EXPECT_EQ(manager.displayName(harness.record("Office Mouse")), "Left hand");
  EXPECT_EQ(defaults.stringMapValue(kNames), (platform::StringMap{{id, "Left hand"}}));

  manager.setDisplayName(" Office Mouse ", id);  // the product name: no custom name
  EXPECT_EQ(defaults.stringMapValue(kNames), platform::StringMap{});

  manager.setDisplayName(" Office Mouse ", "gone");  // not connected: stored
  EXPECT_EQ(defaults.stringMapValue(kNames), (platform::StringMap{{"gone", "Office Mouse"}}));

  defaults.clearWriteLog();
  manager.setDisplayName("   ", "gone");
  EXPECT_EQ(defaults.writes(kNames).size(), 1U);
  EXPECT_EQ(defaults.stringMapValue(kNames), platform::StringMap{});
  EXPECT_EQ(harness.announcements, 4);
}

// A newline inside a given name becomes a space, and a 100-character name is cut to 64.
TEST_F(DevicePreferences, GivenNamesAreSanitized) {
  auto& manager = harness.start();
  manager.setDisplayName("Left\nhand", "c");
  manager.setDisplayName(std::string(100, 'x'), "d");
  EXPECT_EQ(defaults.stringMapValue(kNames),
            (platform::StringMap{{"c", "Left hand"}, {"d", std::string(64, 'x')}}));
}

// Removing a mouse drops its managed entry, its mode and its fields entry, but keeps its name.
// Adding it again brings back the defaults: hidden, with every field visible.
TEST_F(DevicePreferences, RemovingAMouseKeepsOnlyItsName) {
  auto& manager = harness.start();
  manager.addDevice("m");
  manager.setDisplayName("Mine", "m");
  manager.setMenuBarDisplayMode(Mode::menuBar, "m");
  // Hiding one field for m creates a fields entry, which the removal then erases.
  manager.setMenuBarInfoFieldVisible(Field::dpi, false, "m");
  EXPECT_EQ(defaults.stringArrayValue(kManaged), platform::StringArray{"m"});
  EXPECT_EQ(defaults.stringMapValue(kModes), (platform::StringMap{{"m", "menuBar"}}));

  manager.removeDevice("m");
  EXPECT_TRUE(manager.managedDeviceIDs->empty());
  EXPECT_EQ(defaults.stringArrayValue(kManaged), platform::StringArray{});
  EXPECT_EQ(defaults.stringMapValue(kModes), platform::StringMap{});
  EXPECT_EQ(defaults.stringArrayMapValue(kFields), platform::StringArrayMap{});
  EXPECT_EQ(defaults.stringMapValue(kNames), (platform::StringMap{{"m", "Mine"}}));

  manager.addDevice("m");
  EXPECT_EQ(manager.menuBarDisplayMode("m"), Mode::hidden);
  for (const auto field : kAllMenuBarDeviceInfoFields)
    EXPECT_TRUE(manager.isMenuBarInfoFieldVisible(field, "m"));
}

// Managed IDs are written sorted. Every addDevice is announced, even the repeat of a that changes
// nothing, which gives three.
TEST_F(DevicePreferences, ManagedIDsAreStoredSorted) {
  auto& manager = harness.start();
  auto watching = harness.watch();
  manager.addDevice("c");
  manager.addDevice("a");
  manager.addDevice("a");  // announced again, though nothing changed
  EXPECT_EQ(defaults.stringArrayValue(kManaged), (platform::StringArray{"a", "c"}));
  EXPECT_EQ(harness.announcements, 3);
}

// An ID with no entry starts from all four fields, so hiding battery leaves three. Stored names
// are sorted alphabetically, not in enum order.
TEST_F(DevicePreferences, HidingAFactStartsFromAllFourAndStoresSorted) {
  auto& manager = harness.start();
  manager.setMenuBarInfoFieldVisible(Field::battery, false, "m");
  EXPECT_EQ(manager.menuBarDeviceInfoFields->at("m"),
            (std::set{Field::name, Field::dpi, Field::pollingRate}));
  EXPECT_EQ(defaults.stringArrayMapValue(kFields),
            (platform::StringArrayMap{{"m", {"dpi", "name", "pollingRate"}}}));
  manager.setMenuBarInfoFieldVisible(Field::battery, true, "m");
  EXPECT_EQ(defaults.stringArrayMapValue(kFields),
            (platform::StringArrayMap{{"m", {"battery", "dpi", "name", "pollingRate"}}}));
}

// Setting hidden erases the mode entry instead of storing hidden, yet the modes key is still
// written once.
TEST_F(DevicePreferences, HiddenDisplayModeRemovesTheEntryAndStillWrites) {
  auto& manager = harness.start();
  defaults.clearWriteLog();
  manager.setMenuBarDisplayMode(Mode::hidden, "m");
  EXPECT_TRUE(manager.menuBarDeviceDisplayModes->empty());
  EXPECT_EQ(defaults.writes(kModes).size(), 1U);
}

// managedDevices lists only connected managed mice, so the unconnected ID is left out.
// availableDevices lists the connected mice that are not managed, in connection order.
TEST_F(DevicePreferences, ManagedAndAvailableListsFollowTheConnectedOrder) {
  harness.connect(testing::mouseProperties(0x1234, 0x1, 1, "A mouse"));
  harness.connect(testing::mouseProperties(0x1234, 0x2, 2, "B mouse"));
  harness.connect(testing::mouseProperties(0x1234, 0x3, 3, "C mouse"));
  auto& manager = harness.start();
  manager.addDevice(harness.record("C mouse").id);
  manager.addDevice("not connected");
  ASSERT_EQ(manager.managedDevices().size(), 1U);
  EXPECT_EQ(manager.managedDevices()[0].productName, "C mouse");
  const auto available = manager.availableDevices();
  ASSERT_EQ(available.size(), 2U);
  EXPECT_EQ(available[0].productName, "A mouse");
  EXPECT_EQ(available[1].productName, "B mouse");
}

}  // namespace
}  // namespace clikora

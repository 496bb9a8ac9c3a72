/*
 * Tests MouseProfileSettings::legacy, which builds settings from keys that an older layout stored
 * in the user defaults. Each table case stores values in a fresh MemoryUserDefaults. It then
 * clears the write log so that only writes made by legacy remain, and compares the result with the
 * defaults plus launchAtLogin from the argument plus the case's changes. A value of the wrong
 * stored type falls back to the default instead of being converted, except for the custom numbers,
 * which go through a number accessor. The writes legacy makes are removals of the two
 * single-button keys, and they happen only when a button was taken from those keys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/sim/memory_user_defaults.hpp"
#include "settings/mouse_profile.hpp"

namespace clikora {
namespace {

using M = ScrollZoomShortcutModifier;
using platform::Bytes;
using platform::StringArray;

// Copies the characters of text byte for byte, so the button list can be stored as data rather
// than as a string.
Bytes bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// expect edits a copy of the defaults. removedKeys lists, in order, the keys legacy must remove,
// and each removal is logged as a write without a value.
struct MigrationCase {
  const char* name;
  std::function<void(sim::MemoryUserDefaults&)> store;
  std::function<void(MouseProfileSettings&)> expect;  // changes from the defaults
  std::vector<std::string> removedKeys = {};
};

class LegacyMigrationTest : public testing::TestWithParam<MigrationCase> {};

TEST_P(LegacyMigrationTest, BuildsSettingsFromOlderKeys) {
  const MigrationCase& c = GetParam();
  sim::MemoryUserDefaults defaults;
  c.store(defaults);
  // Without this, the setup writes made by store would show up in the log compared at the end of
  // the test.
  defaults.clearWriteLog();

  MouseProfileSettings expected = MouseProfileSettings::defaults();
  // legacy is called with true below, so the expected value must carry true as well.
  expected.launchAtLogin = true;
  c.expect(expected);

  EXPECT_EQ(MouseProfileSettings::legacy(true, defaults), expected);

  std::vector<sim::MemoryUserDefaults::Write> expectedWrites;
  for (const auto& key : c.removedKeys) expectedWrites.push_back({key, std::nullopt});
  EXPECT_EQ(defaults.writes(), expectedWrites);
}

const MigrationCase kMigrationCases[] = {
    {"NothingStored", [](auto&) {}, [](auto&) {}},
    {"IsActivatedUsedWhenFixMissing", [](auto& d) { d.setBool("isActivated", true); },
     [](auto& s) { s.fixDoubleClicksEnabled = true; }},
    {"FixFalseHidesIsActivated",
     [](auto& d) {
       // A stored bool false for the newer key decides the value, so isActivated is never
       // consulted.
       d.setBool("fixDoubleClicksEnabled", false);
       d.setBool("isActivated", true);
     },
     [](auto&) {}},
    {"FixAsTextGivesNothing",
     [](auto& d) {
       // Stored as text, the newer key counts as absent, so isActivated true is used instead.
       d.setString("fixDoubleClicksEnabled", "true");
       d.setBool("isActivated", true);
     },
     [](auto& s) { s.fixDoubleClicksEnabled = true; }},
    {"BooleansAsNumbersAreIgnored",
     [](auto& d) {
       // Integers 1 and 0 are not read as booleans, so both switches keep their defaults.
       d.setInteger("smoothScrollEnabled", 1);
       d.setInteger("showMenuBarIcon", 0);
     },
     [](auto&) {}},
    {"SwitchesAndPresets",
     [](auto& d) {
       d.setBool("cmdScrollZoomEnabled", true);
       d.setBool("smoothScrollEnabled", true);
       d.setBool("shiftHorizontalScrollEnabled", true);
       d.setBool("showMenuBarIcon", false);
       d.setString("cmdScrollZoomSpeed", "high");
       d.setString("smoothScrollSpeedLevel", "low");
       d.setString("smoothScrollSmoothnessLevel", "custom");
       d.setString("shiftHorizontalScrollSpeedLevel", "high");
     },
     [](auto& s) {
       s.cmdScrollZoomEnabled = true;
       s.smoothScrollEnabled = true;
       s.shiftHorizontalScrollEnabled = true;
       s.showMenuBarIcon = false;
       s.cmdScrollZoomSpeed = CmdScrollZoomSpeed::high;
       s.smoothScrollSpeed = SmoothScrollSpeed::low;
       s.smoothScrollSmoothness = SmoothScrollSmoothness::custom;
       s.shiftHorizontalScrollSpeed = SmoothScrollSpeed::high;
     }},
    {"PresetInTitleCaseOrWrongTypeFallsBack",
     [](auto& d) {
       // A preset must match the lower-case raw value exactly, so "High" and the integer 2 both
       // fall back to the default.
       d.setString("smoothScrollSpeedLevel", "High");
       d.setInteger("cmdScrollZoomSpeed", 2);
       d.setString("smoothScrollSpeed", "high");  // the field's name is not the older key
     },
     [](auto&) {}},
    {"NumbersZeroFallsBackOthersTakenUnclamped",
     [](auto& d) {
       // Zero counts as unset and gives the default. -2 and 1e308 are taken exactly as stored,
       // with no clamping to any range.
       d.setDouble("cmdScrollZoomCustomSpeed", 0);
       d.setDouble("smoothScrollCustomSpeed", -2);
       d.setDouble("smoothScrollCustomSmoothness", 0.5);
       d.setDouble("shiftHorizontalScrollCustomSpeed", 1e308);
     },
     [](auto& s) {
       s.smoothScrollCustomSpeed = -2;
       s.smoothScrollCustomSmoothness = 0.5;
       s.shiftHorizontalScrollCustomSpeed = 1e308;
     }},
    {"NumbersReadThroughTheNumberAccessor",
     [](auto& d) {
       // The text "0.5" and the integer 80 are both read as numbers.
       d.setString("cmdScrollZoomCustomSpeed", "0.5");
       d.setInteger("smoothScrollCustomSpeed", 80);
     },
     [](auto& s) {
       s.cmdScrollZoomCustomSpeed = 0.5;
       s.smoothScrollCustomSpeed = 80;
     }},
    {"NonFiniteNumbersFallBack",
     [](auto& d) {
       // Infinity, NaN, and text that does not give a finite double all leave the defaults in
       // place.
       d.setDouble("cmdScrollZoomCustomSpeed", std::numeric_limits<double>::infinity());
       d.setDouble("smoothScrollCustomSpeed", std::numeric_limits<double>::quiet_NaN());
       d.setString("smoothScrollCustomSmoothness", "1e400");
     },
     [](auto&) {}},
    {"ModifiersFilteredAndPicked",
     [](auto& d) {
       // From these lists the test expects a single modifier: option from the first, and control
       // only once from the duplicated pair.
       d.set("cmdScrollZoomShortcutModifiers", StringArray{"fn", "shift", "option"});
       d.set("horizontalScrollShortcutModifiers", StringArray{"control", "control"});
     },
     [](auto& s) {
       s.cmdScrollZoomShortcutModifiers = {M::option};
       s.horizontalScrollShortcutModifiers = {M::control};
     }},
    {"ModifiersUnknownEmptyOrNotAnArrayFallBack",
     [](auto& d) {
       // A list holding only "fn" and an empty list both leave the defaults.
       d.set("cmdScrollZoomShortcutModifiers", StringArray{"fn"});
       d.set("horizontalScrollShortcutModifiers", StringArray{});
     },
     [](auto&) {}},
    {"ModifierAsSingleText",
     [](auto& d) { d.setString("cmdScrollZoomShortcutModifiers", "shift"); }, [](auto&) {}},
    {"ButtonListWinsAndSingleKeysStay",
     [](auto& d) {
       // A decodable data list is used even though buttonNumber is left out of one entry. The
       // single type key is then neither turned into a button nor removed.
       d.setData("targetedButtons", bytes(R"([{"typeRaw":3,"buttonNumber":1,"debounceTimeMs":90},)"
                                          R"({"typeRaw":25,"debounceTimeMs":300}])"));
       d.setInteger("targetButtonType", 25);
     },
     [](auto& s) {
       s.targetedButtons = {{3, 1, 90}, {25, std::nullopt, 300}};
     }},
    {"EmptyButtonListWinsAndSingleKeysStay",
     [](auto& d) {
       // An empty but valid list still wins: no buttons result, and the single keys are kept.
       d.setData("targetedButtons", bytes("[]"));
       d.setInteger("targetButtonType", 25);
       d.setInteger("targetButtonNumber", 3);
     },
     [](auto&) {}},
    {"SingleButtonWithoutNumberTakenOverAndRemoved",
     [](auto& d) { d.setInteger("targetButtonType", 25); },
     [](auto& s) {
       // Type 25 alone gives one button with no number and the default debounce of 200, and both
       // single keys are removed even though only the type was stored.
       s.targetedButtons = {{25, std::nullopt, 200}};
     },
     {"targetButtonType", "targetButtonNumber"}},
    {"UnreadableButtonListFallsToSingleButton",
     [](auto& d) {
       // A typeRaw of -1 makes the whole list unreadable, so the single keys are used instead:
       // type 1 with number 0.
       d.setData("targetedButtons", bytes(R"([{"typeRaw":-1,"debounceTimeMs":1}])"));
       d.setInteger("targetButtonType", 1);
       d.setInteger("targetButtonNumber", 0);
     },
     [](auto& s) {
       s.targetedButtons = {{1, 0, 200}};
     },
     {"targetButtonType", "targetButtonNumber"}},
    {"ButtonListAsTextIsNotData",
     [](auto& d) {
       // A list stored as a string is not data and is ignored. The number stored as text is
       // dropped, while the integer type is still taken.
       d.setString("targetedButtons", R"([{"typeRaw":3,"debounceTimeMs":90}])");
       d.setInteger("targetButtonType", 3);
       d.setString("targetButtonNumber", "1");
     },
     [](auto& s) {
       s.targetedButtons = {{3, std::nullopt, 200}};
     },
     {"targetButtonType", "targetButtonNumber"}},
    {"SingleTypeAsTextGivesNoButtonAndKeepsKeys",
     [](auto& d) {
       // A type stored as text gives no button, so nothing is removed, not even the integer
       // number.
       d.setString("targetButtonType", "25");
       d.setInteger("targetButtonNumber", 3);
     },
     [](auto&) {}},
    {"SingleTypeBelowRangeIgnored", [](auto& d) { d.setInteger("targetButtonType", -1); },
     [](auto&) {}},
    {"SingleTypeAboveRangeIgnored", [](auto& d) { d.setInteger("targetButtonType", 4294967296); },
     [](auto&) {}},
    {"SingleTypeAtTopOfRangeTaken",
     [](auto& d) {
       // The accepted type range reaches 4294967295, while -1 and 4294967296 are refused. The
       // number accepts even the int64 minimum.
       d.setInteger("targetButtonType", 4294967295);
       d.setInteger("targetButtonNumber", std::numeric_limits<std::int64_t>::min());
     },
     [](auto& s) {
       s.targetedButtons = {{4294967295u, std::numeric_limits<std::int64_t>::min(), 200}};
     },
     {"targetButtonType", "targetButtonNumber"}},
};

// Each generated test is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(Table, LegacyMigrationTest, testing::ValuesIn(kMigrationCases),
                         [](const testing::TestParamInfo<MigrationCase>& test) {
                           return test.param.name;
                         });

// The first run takes button {25, 4, 200} and removes both single keys, so the second run finds
// nothing and returns plain defaults, whose launchAtLogin matches the false passed in.
TEST(LegacyMigrationRunsTest, LaunchAtLoginIsTheArgumentAndSecondRunFindsSingleKeysGone) {
  sim::MemoryUserDefaults defaults;
  defaults.setInteger("targetButtonType", 25);
  defaults.setInteger("targetButtonNumber", 4);
  const MouseProfileSettings first = MouseProfileSettings::legacy(false, defaults);
  EXPECT_FALSE(first.launchAtLogin);
  EXPECT_EQ(first.targetedButtons, (std::vector<TargetButton>{{25, 4, 200}}));

  const MouseProfileSettings second = MouseProfileSettings::legacy(false, defaults);
  EXPECT_TRUE(second.targetedButtons.empty());
  EXPECT_EQ(second, MouseProfileSettings::defaults());
}

}  // namespace
}  // namespace clikora

/*
 * Checks the scroll preset enums: the number each preset maps to, their raw strings and titles,
 * the order of the kAll arrays, case-sensitive parsing, and the modifier flags together with the
 * pick rule.
 */
#include "settings/scroll_presets.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"

namespace clikora {
namespace {

TEST(ScrollPresetsTest, PresetValuesWithCustomReportingMedium) {
  EXPECT_DOUBLE_EQ(sensitivity(CmdScrollZoomSpeed::low), 0.01);
  EXPECT_DOUBLE_EQ(sensitivity(CmdScrollZoomSpeed::medium), 0.017);
  EXPECT_DOUBLE_EQ(sensitivity(CmdScrollZoomSpeed::high), 0.026);
  // custom reports the medium value, so code that needs the user's number must read the matching
  // custom field instead.
  EXPECT_DOUBLE_EQ(sensitivity(CmdScrollZoomSpeed::custom), 0.017);
  EXPECT_DOUBLE_EQ(speed(SmoothScrollSpeed::low), 15.0);
  EXPECT_DOUBLE_EQ(speed(SmoothScrollSpeed::medium), 50.0);
  EXPECT_DOUBLE_EQ(speed(SmoothScrollSpeed::high), 70.0);
  EXPECT_DOUBLE_EQ(speed(SmoothScrollSpeed::custom), 50.0);
  EXPECT_DOUBLE_EQ(sensitivity(SmoothScrollSmoothness::low), 0.14);
  EXPECT_DOUBLE_EQ(sensitivity(SmoothScrollSmoothness::medium), 0.17);
  // High smoothness maps to a smaller value than low (0.05 against 0.14), so the numbers do not
  // grow in preset order.
  EXPECT_DOUBLE_EQ(sensitivity(SmoothScrollSmoothness::high), 0.05);
  EXPECT_DOUBLE_EQ(sensitivity(SmoothScrollSmoothness::custom), 0.17);
}

TEST(ScrollPresetsTest, RawValuesTitlesAndOrder) {
  const char* const raw[] = {"low", "medium", "high", "custom"};
  const char* const titles[] = {"Low", "Medium", "High", "Custom"};
  // The loop relies on each kAll array holding its four members in the order low, medium, high,
  // custom.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(toString(kAllCmdScrollZoomSpeeds[i]), raw[i]);
    EXPECT_EQ(toString(kAllSmoothScrollSpeeds[i]), raw[i]);
    EXPECT_EQ(toString(kAllSmoothScrollSmoothnesses[i]), raw[i]);
    EXPECT_EQ(title(kAllCmdScrollZoomSpeeds[i]), titles[i]);
    EXPECT_EQ(title(kAllSmoothScrollSpeeds[i]), titles[i]);
    EXPECT_EQ(title(kAllSmoothScrollSmoothnesses[i]), titles[i]);
    EXPECT_EQ(smoothScrollSpeedFromString(raw[i]), kAllSmoothScrollSpeeds[i]);
    // Parsing is case-sensitive: titles such as "Medium" are rejected.
    EXPECT_EQ(smoothScrollSpeedFromString(titles[i]), std::nullopt);
  }
  EXPECT_EQ(json::decodeDocument<SmoothScrollSpeed>(R"("medium")"), SmoothScrollSpeed::medium);
  EXPECT_THROW(json::decodeDocument<SmoothScrollSpeed>(R"("Medium")"), json::DecodeError);
  // A JSON number is rejected where the raw string is expected.
  EXPECT_THROW(json::decodeDocument<CmdScrollZoomSpeed>("2"), json::DecodeError);
}

TEST(ScrollPresetsTest, Modifiers) {
  struct Case {
    ScrollZoomShortcutModifier modifier;
    const char* raw;
    const char* title;
    std::uint64_t flag;
    int sortOrder;
  };
  const Case cases[] = {
      {ScrollZoomShortcutModifier::command, "command", "Super", 0x100000, 0},
      {ScrollZoomShortcutModifier::option, "option", "Alt", 0x80000, 1},
      {ScrollZoomShortcutModifier::control, "control", "Control", 0x40000, 2},
      {ScrollZoomShortcutModifier::shift, "shift", "Shift", 0x20000, 3},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(kAllScrollZoomShortcutModifiers[i], c.modifier);
    EXPECT_EQ(toString(c.modifier), c.raw);
    EXPECT_EQ(title(c.modifier), c.title);
    // Each flag is a distinct single bit.
    EXPECT_EQ(flag(c.modifier), c.flag);
    EXPECT_EQ(sortOrder(c.modifier), c.sortOrder);
  }
  using M = ScrollZoomShortcutModifier;
  // pickModifier returns the member with the lowest sortOrder and uses its second argument only
  // when the set is empty. {shift=3, option=1} gives option.
  EXPECT_EQ(pickModifier({M::shift, M::option}, M::command), M::option);
  EXPECT_EQ(pickModifier({M::control, M::command}, M::shift), M::command);
  EXPECT_EQ(pickModifier({}, M::shift), M::shift);
}

}  // namespace
}  // namespace clikora

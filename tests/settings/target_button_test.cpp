/*
 * Tests TargetButton: the display name, icon and id derived from typeRaw and buttonNumber,
 * equality, matching of a press, and its JSON form with strict reading.
 */
#include "settings/target_button.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json.hpp"

namespace clikora {
namespace {

TEST(TargetButtonTest, NamesIconsAndIdentities) {
  struct Case {
    TargetButton button;
    std::string name;
    std::string icon;
    std::string id;
  };
  // The id joins typeRaw and buttonNumber with '-' and uses -1 when there is no number, so {1,
  // nullopt} gives "1--1". Type 25 without a number is "Other/Side", with number 2 it is the
  // middle button, and with 3 or 4 it is a side button. Unknown types show their raw number.
  const Case cases[] = {
      {{1, 0, 200}, "Left", "l.circle.fill", "1-0"},
      {{1, std::nullopt, 200}, "Left", "l.circle.fill", "1--1"},
      {{3, 1, 200}, "Right", "r.circle.fill", "3-1"},
      {{22, std::nullopt, 200}, "Scroll Wheel", "arrow.up.and.down", "22--1"},
      {{25, std::nullopt, 200}, "Other/Side", "plus.circle", "25--1"},
      {{25, 2, 200}, "Middle (Wheel)", "m.circle.fill", "25-2"},
      {{25, 3, 200}, "Side Button 3", "plus.circle", "25-3"},
      {{25, 4, 200}, "Side Button 4", "plus.circle", "25-4"},
      {{2, 0, 200}, "Unknown (2)", "questionmark.circle", "2-0"},
      {{4294967295u, -7, 200}, "Unknown (4294967295)", "questionmark.circle", "4294967295--7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.button.buttonName(), c.name);
    EXPECT_EQ(c.button.iconName(), c.icon);
    EXPECT_EQ(c.button.id(), c.id);
    // eventType() returns typeRaw unchanged.
    EXPECT_EQ(c.button.eventType(), c.button.typeRaw);
  }
}

// The id leaves out the debounce time, so these two buttons share an id yet compare unequal. A
// nullopt buttonNumber and 0 also differ.
TEST(TargetButtonTest, EqualityIncludesDebounceTimeButNotIdentity) {
  const TargetButton a{25, 3, 200};
  const TargetButton b{25, 3, 300};
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE((TargetButton{1, std::nullopt, 200}), (TargetButton{1, 0, 200}));
}

TEST(TargetButtonTest, MatchingAPress) {
  // A button with no number matches any button number for its event type; a button with a number
  // needs both values to match.
  const TargetButton anyOther{25, std::nullopt, 200};
  const TargetButton middle{25, 2, 200};
  EXPECT_TRUE(anyOther.matches(platform::event_type::otherMouseDown, 7));
  EXPECT_TRUE(middle.matches(platform::event_type::otherMouseDown, 2));
  EXPECT_FALSE(middle.matches(platform::event_type::otherMouseDown, 3));
  EXPECT_FALSE(middle.matches(platform::event_type::leftMouseDown, 2));
}

TEST(TargetButtonTest, StoredFormRoundTrips) {
  struct Case {
    TargetButton button;
    const char* text;
  };
  // An absent buttonNumber writes no key. The exact text is compared, so key order and number
  // formatting are fixed.
  const Case cases[] = {
      {{1, std::nullopt, 150}, R"({"typeRaw":1,"debounceTimeMs":150})"},
      {{25, 3, 200}, R"({"typeRaw":25,"buttonNumber":3,"debounceTimeMs":200})"},
      {{4294967295u, -1, -5}, R"({"typeRaw":4294967295,"buttonNumber":-1,"debounceTimeMs":-5})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::encodeDocument(c.button), c.text);
    EXPECT_EQ(json::decodeDocument<TargetButton>(c.text), c.button);
  }
}

// A null buttonNumber reads as nullopt, while key order and unknown keys are ignored.
TEST(TargetButtonTest, ReadingAcceptsNullNumberAndForeignKeys) {
  EXPECT_EQ(json::decodeDocument<TargetButton>(
                R"({"debounceTimeMs":150,"buttonNumber":null,"typeRaw":1,"later":true})"),
            (TargetButton{1, std::nullopt, 150}));
  // A whole number written with a fraction is still an integer.
  EXPECT_EQ(json::decodeDocument<TargetButton>(R"({"typeRaw":25.0,"debounceTimeMs":2e2})"),
            (TargetButton{25, std::nullopt, 200}));
}

// Each case must throw: values outside the 32-bit unsigned range, missing or null required keys,
// strings, fractions, a debounce one past the signed 64-bit maximum or equal to 1e300, wrong
// types, and an array instead of an object.
TEST(TargetButtonTest, StrictReadingFailures) {
  const char* const failures[] = {
      R"({"typeRaw":-1,"debounceTimeMs":200})",
      R"({"typeRaw":4294967296,"debounceTimeMs":200})",
      R"({"typeRaw":18446744073709551615,"debounceTimeMs":200})",
      R"({"typeRaw":1})",
      R"({"debounceTimeMs":200})",
      R"({"typeRaw":null,"debounceTimeMs":200})",
      R"({"typeRaw":"1","debounceTimeMs":200})",
      R"({"typeRaw":1.5,"debounceTimeMs":200})",
      R"({"typeRaw":1,"debounceTimeMs":9223372036854775808})",
      R"({"typeRaw":1,"debounceTimeMs":1e300})",
      R"({"typeRaw":1,"buttonNumber":"2","debounceTimeMs":200})",
      R"({"typeRaw":1,"buttonNumber":true,"debounceTimeMs":200})",
      R"([1,200])",
  };
  for (const char* text : failures)
    EXPECT_THROW(json::decodeDocument<TargetButton>(text), json::DecodeError) << text;
}

}  // namespace
}  // namespace clikora

/*
 * Tests the stored JSON form of a list of mouse profiles, and the repair and default rules of
 * profile settings. A fixed document in encoder style is decoded, compared with a hand-built
 * value, and encoded again. Further tests cover round trips, refusal of non-finite numbers,
 * tolerated reading quirks and strictly rejected edits, all through SettingsStore's static encode
 * and decode functions. Other tests pin what normalized() rewrites, what defaults() returns, and
 * how MouseProfile picks its icon and compares for equality.
 */
#include "settings/mouse_profile.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "settings/settings_store.hpp"

namespace clikora {
namespace {

using M = ScrollZoomShortcutModifier;

// Written the way the default encoder writes it: compact, escaped slashes,
// upper-case UUIDs, whole doubles without a fraction, no key for absent optionals.
constexpr const char* kEncoderDocument =
    R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Work\/Home","iconName":"brand_razer",)"
    R"("settings":{"targetedButtons":[{"typeRaw":1,"buttonNumber":0,"debounceTimeMs":120},)"
    R"({"typeRaw":25,"debounceTimeMs":200}],"fixDoubleClicksEnabled":true,)"
    R"("cmdScrollZoomEnabled":false,"cmdScrollZoomSpeed":"custom","cmdScrollZoomCustomSpeed":0.042,)"
    R"("cmdScrollZoomShortcutModifiers":["option"],"smoothScrollEnabled":true,)"
    R"("smoothScrollSpeed":"high","smoothScrollSmoothness":"low","smoothScrollCustomSpeed":50,)"
    R"("smoothScrollCustomSmoothness":0.17,"shiftHorizontalScrollEnabled":true,)"
    R"("shiftHorizontalScrollSpeed":"low","shiftHorizontalScrollCustomSpeed":-3.5,)"
    R"("horizontalScrollShortcutModifiers":["shift"],"safariNavigationEnabled":true,)"
    R"("showMenuBarIcon":false,"launchAtLogin":true}},)"
    R"({"id":"9B2E6A61-1C1A-4C07-8E8B-2B1F5F0C7A10","name":"Gaming",)"
    R"("settings":{"targetedButtons":[],"fixDoubleClicksEnabled":false,)"
    R"("cmdScrollZoomEnabled":false,"cmdScrollZoomSpeed":"medium","cmdScrollZoomCustomSpeed":0.017,)"
    R"("cmdScrollZoomShortcutModifiers":["command"],"smoothScrollEnabled":false,)"
    R"("smoothScrollSpeed":"medium","smoothScrollSmoothness":"medium","smoothScrollCustomSpeed":50,)"
    R"("smoothScrollCustomSmoothness":0.17,"shiftHorizontalScrollEnabled":false,)"
    R"("shiftHorizontalScrollSpeed":"medium","shiftHorizontalScrollCustomSpeed":50,)"
    R"("horizontalScrollShortcutModifiers":["shift"],"showMenuBarIcon":true,"launchAtLogin":false}}])";

// Builds by hand the value that kEncoderDocument must decode to. Fields left unset keep whatever
// MouseProfile and MouseProfileSettings default-construct to, so the test expects those defaults
// to match the document. For example, the second profile's settings are never touched, yet they
// must equal its cmdScrollZoomCustomSpeed of 0.017 and its ["command"] and ["shift"] modifier
// arrays.
std::vector<MouseProfile> encoderDocumentValue() {
  MouseProfile work;
  work.id = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
  work.name = "Work/Home";
  work.iconName = "brand_razer";
  MouseProfileSettings& s = work.settings;
  // Each entry is {typeRaw, buttonNumber, debounceTimeMs}. The std::nullopt matches the document's
  // second button, which has no buttonNumber key.
  s.targetedButtons = {{1, 0, 120}, {25, std::nullopt, 200}};
  s.fixDoubleClicksEnabled = true;
  s.cmdScrollZoomSpeed = CmdScrollZoomSpeed::custom;
  s.cmdScrollZoomCustomSpeed = 0.042;
  s.cmdScrollZoomShortcutModifiers = {M::option};
  s.smoothScrollEnabled = true;
  s.smoothScrollSpeed = SmoothScrollSpeed::high;
  s.smoothScrollSmoothness = SmoothScrollSmoothness::low;
  s.shiftHorizontalScrollEnabled = true;
  s.shiftHorizontalScrollSpeed = SmoothScrollSpeed::low;
  // A negative custom speed is kept as written, because decoding does no clamping and -3.5 must
  // come back unchanged.
  s.shiftHorizontalScrollCustomSpeed = -3.5;
  s.safariNavigationEnabled = true;
  s.showMenuBarIcon = false;
  s.launchAtLogin = true;

  MouseProfile gaming;
  gaming.id = *Uuid::parse("9B2E6A61-1C1A-4C07-8E8B-2B1F5F0C7A10");
  // Leaving iconName and safariNavigationEnabled unset gives nullopt, which the encoder writes as
  // an absent key; that is why the second document entry lacks both keys.
  gaming.name = "Gaming";  // no icon name, no Safari choice stored
  return {work, gaming};
}

TEST(MouseProfileStoredFormTest, EncoderDocumentReadsAndWritesBackTheSame) {
  const auto decoded = SettingsStore::decodeMouseProfiles(kEncoderDocument);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, encoderDocumentValue());
  // icon() falls back to a fixed name when iconName is absent, and this profile stores none.
  EXPECT_EQ((*decoded)[1].icon(), "brand_logitech");
  EXPECT_EQ((*decoded)[1].settings.safariNavigationEnabled, std::nullopt);

  const auto encoded = SettingsStore::encodeMouseProfiles(*decoded);
  ASSERT_TRUE(encoded);
  // Compares parsed trees rather than text, so key order and spacing may differ but every key and
  // value must match, including which keys are omitted.
  EXPECT_EQ(json::parse(*encoded), json::parse(kEncoderDocument));
}

// Each list must encode and then decode back equal, from an empty list up to extreme values.
TEST(MouseProfileStoredFormTest, RoundTripsEveryShape) {
  // An empty-string icon is a present value, distinct from nullopt. The check after the loop shows
  // that icon() returns "" for it rather than the fallback.
  MouseProfile emptyIcon{Uuid::random(), "", std::string(), MouseProfileSettings::defaults()};
  MouseProfile unicode{Uuid::random(), "Büro \"quoted\" \u00e9\U0001F5B1", "cursorarrow",
                       MouseProfileSettings::defaults()};
  // 4294967295 is the largest 32-bit unsigned typeRaw. The negative buttonNumber and the zero
  // debounce are stored exactly as given.
  unicode.settings.targetedButtons = {{25, 4, 1000}, {4294967295u, -9, 0}};
  // 1e308 is near the largest finite double and must survive the text form exactly.
  unicode.settings.cmdScrollZoomCustomSpeed = 1e308;
  unicode.settings.smoothScrollCustomSmoothness = -0.0001;
  // Encoding does not normalize, so both members must come back even though normalized() would
  // keep only one.
  unicode.settings.cmdScrollZoomShortcutModifiers = {M::shift, M::control};  // not normalized
  unicode.settings.horizontalScrollShortcutModifiers = {};
  const std::vector<std::vector<MouseProfile>> lists = {{}, {emptyIcon}, {emptyIcon, unicode}};
  for (const auto& list : lists) {
    const auto text = SettingsStore::encodeMouseProfiles(list);
    ASSERT_TRUE(text);
    EXPECT_EQ(SettingsStore::decodeMouseProfiles(*text), list);
  }
  EXPECT_EQ(emptyIcon.icon(), "");
}

// NaN and infinity have no JSON number form, so encoding the list returns nullopt instead of text.
TEST(MouseProfileStoredFormTest, NumbersJsonCannotCarryFailTheEncoding) {
  MouseProfile profile{Uuid::random(), "p", std::nullopt, MouseProfileSettings::defaults()};
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    profile.settings.smoothScrollCustomSpeed = bad;
    EXPECT_EQ(SettingsStore::encodeMouseProfiles({profile}), std::nullopt);
  }
}

// Decoding accepts several things: explicit nulls for optional keys, duplicate and empty modifier
// arrays, unknown keys at both levels, and a lower-case id.
TEST(MouseProfileStoredFormTest, ReadingTolerances) {
  json::Value document = json::parse(kEncoderDocument);
  document[0]["iconName"] = nullptr;
  document[0]["settings"]["safariNavigationEnabled"] = nullptr;
  // Duplicate entries collapse into a single set member, as the check on the decoded value shows.
  document[0]["settings"]["horizontalScrollShortcutModifiers"] = {"shift", "shift"};
  // An empty array stays empty on decoding; unlike normalized(), decoding does not substitute the
  // default modifier.
  document[0]["settings"]["cmdScrollZoomShortcutModifiers"] = json::Value::array();
  document[0]["settings"]["futureSetting"] = {{"nested", 1}};
  document[0]["later"] = "ignored";
  // The lower-case id must parse to the same Uuid as the upper-case one.
  document[1]["id"] = "9b2e6a61-1c1a-4c07-8e8b-2b1f5f0c7a10";  // lower case is accepted
  const auto decoded = SettingsStore::decodeMouseProfiles(json::dump(document));
  ASSERT_TRUE(decoded);
  const MouseProfile& work = (*decoded)[0];
  EXPECT_EQ(work.iconName, std::nullopt);
  EXPECT_EQ(work.settings.safariNavigationEnabled, std::nullopt);
  EXPECT_EQ(work.settings.horizontalScrollShortcutModifiers,
            ScrollZoomShortcutModifierSet{M::shift});
  EXPECT_TRUE(work.settings.cmdScrollZoomShortcutModifiers.empty());
  EXPECT_EQ((*decoded)[1].id, encoderDocumentValue()[1].id);
}

// Each case breaks one thing in an otherwise valid document. Any single failure makes the whole
// decode return nullopt, never a partial list.
TEST(MouseProfileStoredFormTest, StrictFailuresFailTheWholeList) {
  const json::Value valid = json::parse(kEncoderDocument);
  using Change = std::function<void(json::Value&)>;
  struct Case {
    const char* name;
    Change change;
  };
  // Returns a reference into v, so the lambdas edit the second profile's settings in place.
  auto settings1 = [](json::Value& v) -> json::Value& { return v[1]["settings"]; };
  const Case cases[] = {
      {"missing launchAtLogin in second profile",
       [&](json::Value& v) { settings1(v).erase("launchAtLogin"); }},
      {"null required bool", [&](json::Value& v) { settings1(v)["showMenuBarIcon"] = nullptr; }},
      {"bool as number", [&](json::Value& v) { settings1(v)["smoothScrollEnabled"] = 1; }},
      {"bool as text", [&](json::Value& v) { settings1(v)["smoothScrollEnabled"] = "true"; }},
      {"preset in title case",
       [&](json::Value& v) { settings1(v)["smoothScrollSpeed"] = "Medium"; }},
      {"unknown modifier",
       [&](json::Value& v) { settings1(v)["cmdScrollZoomShortcutModifiers"] = {"fn"}; }},
      {"modifiers as text",
       [&](json::Value& v) { settings1(v)["cmdScrollZoomShortcutModifiers"] = "command"; }},
      {"double as text", [&](json::Value& v) { settings1(v)["smoothScrollCustomSpeed"] = "50"; }},
      {"bad button",
       [&](json::Value& v) {
         // -1 is not a valid typeRaw, and this button also has no debounceTimeMs.
         settings1(v)["targetedButtons"] = {{{"typeRaw", -1}}};
       }},
      {"button type too large",
       [&](json::Value& v) {
         // 4294967296 is one past the 32-bit unsigned maximum, so decoding fails even though the
         // debounce time is valid.
         settings1(v)["targetedButtons"] = {{{"typeRaw", 4294967296}, {"debounceTimeMs", 1}}};
       }},
      {"missing settings", [](json::Value& v) { v[0].erase("settings"); }},
      {"missing name", [](json::Value& v) { v[0].erase("name"); }},
      {"name as number", [](json::Value& v) { v[0]["name"] = 5; }},
      {"icon as number", [](json::Value& v) { v[0]["iconName"] = 5; }},
      {"short uuid", [](json::Value& v) { v[0]["id"] = "3F2504E0-4F89-41D3-9A0C-0305E82C330"; }},
      {"uuid without hyphens",
       [](json::Value& v) { v[0]["id"] = "3F2504E04F8941D39A0C0305E82C3301"; }},
      {"null profile", [](json::Value& v) { v[1] = nullptr; }},
      {"object instead of array", [](json::Value& v) { v = v[0]; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the valid tree, so changes never accumulate between
    // cases.
    json::Value changed = valid;
    c.change(changed);
    EXPECT_EQ(SettingsStore::decodeMouseProfiles(json::dump(changed)), std::nullopt) << c.name;
  }
}

// Checks that normalized() repairs only the two modifier sets and safariNavigationEnabled, and
// leaves everything else alone.
TEST(MouseProfileSettingsTest, NormalizedTable) {
  struct Case {
    const char* name;
    ScrollZoomShortcutModifierSet zoom;
    ScrollZoomShortcutModifierSet horizontal;
    std::optional<bool> safari;
    ScrollZoomShortcutModifierSet expectedZoom;
    ScrollZoomShortcutModifierSet expectedHorizontal;
    bool expectedSafari;
  };
  // Each modifier set is reduced to one member, the one with the lowest sortOrder. For example,
  // {shift=3, option=1} becomes {option}, and {control=2, command=0, shift=3} becomes {command}.
  // An empty set falls back to command for zoom and to shift for horizontal scrolling. A nullopt
  // Safari choice becomes false.
  const Case cases[] = {
      {"empty sets", {}, {}, std::nullopt, {M::command}, {M::shift}, false},
      {"shift and option",
       {M::shift, M::option},
       {M::shift, M::option},
       true,
       {M::option},
       {M::option},
       true},
      {"three members",
       {M::control, M::command, M::shift},
       {M::shift},
       false,
       {M::command},
       {M::shift},
       false},
      {"both pick the same",
       {M::control},
       {M::control},
       std::nullopt,
       {M::control},
       {M::control},
       false},
  };
  for (const Case& c : cases) {
    MouseProfileSettings settings;
    // Duplicate buttons, a negative debounce and out-of-range speeds are set on purpose; the final
    // comparison proves that normalized() passes them through untouched.
    settings.targetedButtons = {{1, 0, 5}, {1, 0, 5}, {99, std::nullopt, -1}};
    settings.smoothScrollCustomSpeed = 1e9;
    settings.cmdScrollZoomCustomSpeed = -4;
    settings.smoothScrollSpeed = SmoothScrollSpeed::custom;
    settings.cmdScrollZoomShortcutModifiers = c.zoom;
    settings.horizontalScrollShortcutModifiers = c.horizontal;
    settings.safariNavigationEnabled = c.safari;
    const MouseProfileSettings before = settings;

    const MouseProfileSettings repaired = settings.normalized();
    // normalized() returns a repaired copy and leaves the object it was called on unchanged.
    EXPECT_EQ(settings, before) << c.name;
    EXPECT_EQ(repaired.cmdScrollZoomShortcutModifiers, c.expectedZoom) << c.name;
    EXPECT_EQ(repaired.horizontalScrollShortcutModifiers, c.expectedHorizontal) << c.name;
    EXPECT_EQ(repaired.safariNavigationEnabled, c.expectedSafari) << c.name;
    // Nothing else is touched: no de-duplication, no clamping.
    MouseProfileSettings rest = repaired;
    // Restores the three repaired fields to their originals, so any other difference would show up
    // in the comparison below.
    rest.cmdScrollZoomShortcutModifiers = before.cmdScrollZoomShortcutModifiers;
    rest.horizontalScrollShortcutModifiers = before.horizontalScrollShortcutModifiers;
    rest.safariNavigationEnabled = before.safariNavigationEnabled;
    EXPECT_EQ(rest, before) << c.name;
  }
}

TEST(MouseProfileSettingsTest, DefaultsAreNormalAndComplete) {
  const MouseProfileSettings defaults = MouseProfileSettings::defaults();
  // Normalizing the defaults changes nothing, so defaults() already meets every rule that
  // normalized() enforces.
  EXPECT_EQ(defaults.normalized(), defaults);
  EXPECT_EQ(defaults.safariNavigationEnabled, false);
  EXPECT_EQ(defaults.cmdScrollZoomShortcutModifiers, ScrollZoomShortcutModifierSet{M::command});
  EXPECT_EQ(defaults.horizontalScrollShortcutModifiers, ScrollZoomShortcutModifierSet{M::shift});
  // These custom values equal the medium presets from scroll_presets: 0.017 for zoom sensitivity,
  // 50 for speed and 0.17 for smoothness.
  EXPECT_DOUBLE_EQ(defaults.cmdScrollZoomCustomSpeed, 0.017);
  EXPECT_DOUBLE_EQ(defaults.smoothScrollCustomSpeed, 50);
  EXPECT_DOUBLE_EQ(defaults.smoothScrollCustomSmoothness, 0.17);
  EXPECT_DOUBLE_EQ(defaults.shiftHorizontalScrollCustomSpeed, 50);
  EXPECT_TRUE(defaults.showMenuBarIcon);
  EXPECT_FALSE(defaults.launchAtLogin);
  EXPECT_TRUE(defaults.targetedButtons.empty());
}

TEST(MouseProfileTest, IconAndEquality) {
  MouseProfile profile{Uuid::random(), "A", std::nullopt, MouseProfileSettings::defaults()};
  EXPECT_EQ(profile.icon(), "brand_logitech");
  profile.iconName = "star.fill";
  EXPECT_EQ(profile.icon(), "star.fill");
  MouseProfile other = profile;
  EXPECT_EQ(other, profile);
  // Changing only the id makes the profiles unequal, so equality compares ids as well as the other
  // fields.
  other.id = Uuid::random();
  EXPECT_NE(other, profile);
}

}  // namespace
}  // namespace clikora

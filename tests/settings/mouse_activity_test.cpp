/*
 * Tests MouseActivityStats and its stored JSON form, which is read and written through
 * SettingsStore. The stats keep per-kind and per-button totals, plus a newest-first log capped at
 * maxLogEntries. record bumps both kinds of totals, puts an entry with a fresh id and the given
 * date at the front, sets lastUpdated, and trims the log only at that moment, so an over-long
 * stored log survives loading. Totals stop at the int64 maximum. The decoder rejects the whole
 * document on any missing required field, wrong type or unknown raw value, while null optional
 * fields read as absent.
 */
#include "settings/mouse_activity.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "base/json.hpp"
#include "settings/settings_store.hpp"

namespace clikora {
namespace {

using Button = MouseActivityButton;

// The fractional part makes stored dates keep sub-second precision to pass the equality checks.
const Date kNow{787000000.5};

// The button cycles with index % 4, and every index divisible by 3 becomes a prevented double
// click whose gap is the index. For example, index 12 gives a left-button prevented click with gap
// 12, and index 13 gives a right-button protected click with no gap.
MouseActivityEvent eventNumber(int index) {
  const Button buttons[] = {Button::left, Button::right, Button::middle, Button::side};
  const Button button = buttons[index % 4];
  if (index % 3 == 0) return MouseActivityEvent::preventedDoubleClick(button, index, 200);
  return MouseActivityEvent::protectedClick(button, std::nullopt, 200);
}

// The log holds 60 entries (maxLogEntries), but every one of the 61 events still counts in the
// totals.
TEST(MouseActivityStatsTest, SixtyOneRecordsLeaveSixtyEntriesWithConsistentTotals) {
  MouseActivityStats stats;
  for (int i = 0; i < 61; ++i) stats.record(eventNumber(i), kNow.adding(i));

  ASSERT_EQ(stats.logs.size(), MouseActivityStats::maxLogEntries);
  EXPECT_EQ(stats.protectedClicks + stats.preventedDoubleClicks, 61);
  EXPECT_EQ(stats.leftClicks + stats.rightClicks + stats.middleClicks + stats.sideClicks, 61);
  EXPECT_EQ(stats.preventedDoubleClicks, 21);  // indexes 0, 3, ..., 60
  EXPECT_EQ(stats.leftClicks, 16);             // indexes 0, 4, ..., 60
  // Newest first: the last event is at the front and the very first is gone.
  EXPECT_EQ(stats.logs.front().date, kNow.adding(60));
  // The oldest kept entry is index 1, because index 0 was pushed out by the sixty-first record.
  EXPECT_EQ(stats.logs.back().date, kNow.adding(1));
  EXPECT_EQ(stats.lastUpdated, kNow.adding(60));
  // Every record must get its own id, so 60 entries give 60 distinct ids.
  std::set<Uuid> ids;
  for (const auto& entry : stats.logs) ids.insert(entry.id);
  EXPECT_EQ(ids.size(), 60u);
}

TEST(MouseActivityStatsTest, EntryCarriesTheEventAndTheSameInstant) {
  MouseActivityStats stats;
  stats.record(MouseActivityEvent::preventedDoubleClick(Button::middle, 42, 180), kNow);
  ASSERT_EQ(stats.logs.size(), 1u);
  const MouseActivityLogEntry& entry = stats.logs.front();
  EXPECT_EQ(entry.kind, MouseActivityKind::preventedDoubleClick);
  EXPECT_EQ(entry.button, Button::middle);
  EXPECT_EQ(entry.gapMs, 42);
  EXPECT_EQ(entry.debounceTimeMs, 180);
  EXPECT_EQ(entry.date, kNow);
  EXPECT_EQ(stats.lastUpdated, kNow);
  EXPECT_EQ(stats.middleClicks, 1);
  EXPECT_FALSE(stats.isEmpty());
}

// The 100 entries are added directly, bypassing record, with dates running back from kNow. A save
// and load must keep all 100. The next record then trims to 60: the new entry sits at 0 and old
// entries 0 to 58 shift to 1 to 59.
TEST(MouseActivityStatsTest, LongStoredLogLoadsUnchangedAndShrinksAtTheNextRecord) {
  MouseActivityStats stats;
  for (int i = 0; i < 100; ++i) {
    MouseActivityLogEntry entry;
    entry.id = Uuid::random();
    entry.date = kNow.adding(-i);
    entry.debounceTimeMs = 200;
    stats.logs.push_back(entry);
  }
  const auto text = SettingsStore::encodeMouseActivityStats(stats);
  ASSERT_TRUE(text);
  auto loaded = SettingsStore::decodeMouseActivityStats(*text);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, stats);

  loaded->record(MouseActivityEvent::protectedClick(Button::left, 5, 200), kNow.adding(1));
  ASSERT_EQ(loaded->logs.size(), 60u);
  EXPECT_EQ(loaded->logs[0].date, kNow.adding(1));
  EXPECT_EQ(loaded->logs[1], stats.logs[0]);
  EXPECT_EQ(loaded->logs[59], stats.logs[58]);
}

// A left-click count and a log entry alone leave the stats empty, while a single prevented double
// click makes them non-empty.
TEST(MouseActivityStatsTest, IsEmptyLooksOnlyAtTheTotals) {
  MouseActivityStats stats;
  stats.leftClicks = 3;
  stats.logs.push_back(MouseActivityLogEntry{});
  EXPECT_TRUE(stats.isEmpty());
  stats.preventedDoubleClicks = 1;
  EXPECT_FALSE(stats.isEmpty());
}

// Both totals stay at the maximum instead of wrapping, and the entry is still logged.
TEST(MouseActivityStatsTest, CountersStoredAtTheLimitDoNotOverflow) {
  MouseActivityStats stats;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  stats.protectedClicks = kMax;
  stats.sideClicks = kMax;
  stats.record(MouseActivityEvent::protectedClick(Button::side, std::nullopt, 200), kNow);
  EXPECT_EQ(stats.protectedClicks, kMax);
  EXPECT_EQ(stats.sideClicks, kMax);
  EXPECT_EQ(stats.logs.size(), 1u);
}

// Only down events resolve. otherMouseDown maps button 2 to middle and 3 or more to side. For a
// TargetButton, a present number is used (25 with 2 gives middle); otherwise the type decides, so
// 25 gives side, 3 gives right and 22 gives none.
TEST(MouseActivityButtonTest, Resolve) {
  EXPECT_EQ(resolveMouseActivityButton(platform::event_type::leftMouseDown, 0), Button::left);
  EXPECT_EQ(resolveMouseActivityButton(platform::event_type::rightMouseDown, 1), Button::right);
  EXPECT_EQ(resolveMouseActivityButton(platform::event_type::otherMouseDown, 2), Button::middle);
  EXPECT_EQ(resolveMouseActivityButton(platform::event_type::otherMouseDown, 3), Button::side);
  EXPECT_EQ(resolveMouseActivityButton(platform::event_type::otherMouseDown, 4), Button::side);
  EXPECT_EQ(resolveMouseActivityButton(platform::event_type::scrollWheel, 0), std::nullopt);
  EXPECT_EQ(resolveMouseActivityButton(platform::event_type::leftMouseUp, 0), std::nullopt);
  EXPECT_EQ(resolveMouseActivityButton(TargetButton{25, std::nullopt, 200}), Button::side);
  EXPECT_EQ(resolveMouseActivityButton(TargetButton{25, 2, 200}), Button::middle);
  EXPECT_EQ(resolveMouseActivityButton(TargetButton{3, std::nullopt, 200}), Button::right);
  EXPECT_EQ(resolveMouseActivityButton(TargetButton{22, 0, 200}), std::nullopt);
}

// Raw values parse only in their exact case, so "Left" is refused.
TEST(MouseActivityTextTest, TitlesIconsAndRawValues) {
  EXPECT_EQ(title(Button::middle), "Middle");
  EXPECT_EQ(title(MouseActivityKind::protectedClick), "Protected click");
  EXPECT_EQ(title(MouseActivityKind::preventedDoubleClick), "Prevented repeat");
  EXPECT_EQ(iconName(MouseActivityKind::protectedClick), "cursorarrow.click");
  EXPECT_EQ(iconName(MouseActivityKind::preventedDoubleClick), "shield.fill");
  EXPECT_EQ(mouseActivityKindFromString("preventedDoubleClick"),
            MouseActivityKind::preventedDoubleClick);
  EXPECT_EQ(mouseActivityButtonFromString("Left"), std::nullopt);
}

// The form the default encoder writes: compact, dates as seconds since 2001,
// upper-case UUIDs, no key for an absent gap or last update.
constexpr const char* kEncoderDocument =
    R"({"protectedClicks":2,"preventedDoubleClicks":1,"leftClicks":1,"rightClicks":0,)"
    R"("middleClicks":1,"sideClicks":1,"logs":[)"
    R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":787000000.25,"button":"side",)"
    R"("kind":"preventedDoubleClick","gapMs":87,"debounceTimeMs":200},)"
    R"({"id":"00000000-0000-4000-8000-00000000000A","date":786999990,"button":"middle",)"
    R"("kind":"protectedClick","debounceTimeMs":150}],"lastUpdated":787000000.25})";

// Mirrors kEncoderDocument field by field. rightClicks stays at its zero default to match the
// document's 0, and the second entry's absent gap is nullopt.
MouseActivityStats encoderDocumentValue() {
  MouseActivityStats stats;
  stats.protectedClicks = 2;
  stats.preventedDoubleClicks = 1;
  stats.leftClicks = 1;
  stats.middleClicks = 1;
  stats.sideClicks = 1;
  stats.logs = {
      {*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), Date{787000000.25}, Button::side,
       MouseActivityKind::preventedDoubleClick, 87, 200},
      {*Uuid::parse("00000000-0000-4000-8000-00000000000A"), Date{786999990}, Button::middle,
       MouseActivityKind::protectedClick, std::nullopt, 150},
  };
  stats.lastUpdated = Date{787000000.25};
  return stats;
}

// The comparison is made on parsed JSON values rather than on the raw text.
TEST(MouseActivityStoredFormTest, EncoderDocumentReadsAndWritesBackTheSame) {
  const auto decoded = SettingsStore::decodeMouseActivityStats(kEncoderDocument);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, encoderDocumentValue());
  const auto encoded = SettingsStore::encodeMouseActivityStats(*decoded);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(json::parse(*encoded), json::parse(kEncoderDocument));
}

// The fraction of 0.123456789 seconds must survive the round trip exactly. The empty stats must
// write no lastUpdated key. gapMs appears only for logs[0], the newest entry, which is the
// prevented click with gap 12.
TEST(MouseActivityStoredFormTest, RoundTrips) {
  MouseActivityStats empty;
  MouseActivityStats recorded;
  recorded.record(MouseActivityEvent::protectedClick(Button::left, std::nullopt, 200), kNow);
  recorded.record(MouseActivityEvent::preventedDoubleClick(Button::right, 12, 90),
                  kNow.adding(0.123456789));
  for (const MouseActivityStats& stats : {empty, recorded}) {
    const auto text = SettingsStore::encodeMouseActivityStats(stats);
    ASSERT_TRUE(text);
    EXPECT_EQ(SettingsStore::decodeMouseActivityStats(*text), stats);
  }
  const std::string emptyText = *SettingsStore::encodeMouseActivityStats(empty);
  EXPECT_EQ(emptyText.find("lastUpdated"), std::string::npos);
  const json::Value logs = json::parse(*SettingsStore::encodeMouseActivityStats(recorded))["logs"];
  EXPECT_TRUE(logs[0].contains("gapMs"));
  EXPECT_FALSE(logs[1].contains("gapMs"));
}

// Each case breaks one thing in the valid document. For example, 2^63 is one past the int64
// maximum, 1.5 is not an integer, "ProtectedClick" has the wrong case, and the UUID lacks its
// hyphens.
TEST(MouseActivityStoredFormTest, StrictFailures) {
  const json::Value valid = json::parse(kEncoderDocument);
  struct Case {
    const char* name;
    std::function<void(json::Value&)> change;
  };
  const Case cases[] = {
      {"missing counter", [](json::Value& v) { v.erase("sideClicks"); }},
      {"missing logs", [](json::Value& v) { v.erase("logs"); }},
      {"null counter", [](json::Value& v) { v["leftClicks"] = nullptr; }},
      {"counter as text", [](json::Value& v) { v["leftClicks"] = "1"; }},
      {"counter 2^63", [](json::Value& v) { v["leftClicks"] = 9223372036854775808ull; }},
      {"fractional counter", [](json::Value& v) { v["leftClicks"] = 1.5; }},
      {"unknown button", [](json::Value& v) { v["logs"][0]["button"] = "thumb"; }},
      {"unknown kind", [](json::Value& v) { v["logs"][0]["kind"] = "ProtectedClick"; }},
      {"bad uuid", [](json::Value& v) { v["logs"][0]["id"] = "E621E1F8C36C495A93FC0C247A3E6E5F"; }},
      {"date as text", [](json::Value& v) { v["logs"][0]["date"] = "2026-01-01"; }},
      {"entry without debounce", [](json::Value& v) { v["logs"][1].erase("debounceTimeMs"); }},
      {"entry is null", [](json::Value& v) { v["logs"][1] = nullptr; }},
      {"logs is object", [](json::Value& v) { v["logs"] = json::Value::object(); }},
      {"lastUpdated as text", [](json::Value& v) { v["lastUpdated"] = "yesterday"; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so exactly one change is tested at a time.
    json::Value changed = valid;
    c.change(changed);
    EXPECT_EQ(SettingsStore::decodeMouseActivityStats(json::dump(changed)), std::nullopt) << c.name;
  }
  // Null optional fields read as absent.
  json::Value nulls = valid;
  // Unlike a null counter, which fails, null lastUpdated and null gapMs are accepted and read as
  // absent.
  nulls["lastUpdated"] = nullptr;
  nulls["logs"][0]["gapMs"] = nullptr;
  const auto decoded = SettingsStore::decodeMouseActivityStats(json::dump(nulls));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->lastUpdated, std::nullopt);
  EXPECT_EQ(decoded->logs[0].gapMs, std::nullopt);
}

}  // namespace
}  // namespace clikora

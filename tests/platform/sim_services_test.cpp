/*
 * Checks two simulated platform services: the in-memory user defaults and the simulated bundle.
 * The defaults keep a write log next to the stored values, recording every set and removal in call
 * order. The log and the values are separate, so clearing the log leaves the values in place. A
 * removal is logged as an entry with no value, even for a key that was never stored. The bundle's
 * info, resource and environment lookups read plain maps that a test can fill.
 */
#include <gtest/gtest.h>

#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_bundle.hpp"

namespace clikora::sim {
namespace {

using platform::DefaultsValue;
using Write = MemoryUserDefaults::Write;

TEST(MemoryUserDefaultsTest, LogsEveryWriteAndRemovalInOrder) {
  MemoryUserDefaults defaults;
  defaults.setBool("isActivated", true);
  defaults.setString("theme", "dark");
  defaults.setBool("isActivated", false);
  defaults.removeObject("theme");
  // Removing a key that was never set still adds a log entry, which the full-log expectation
  // counts.
  defaults.removeObject("never-stored");

  EXPECT_EQ(defaults.writes(), (std::vector<Write>{{"isActivated", DefaultsValue{true}},
                                                   {"theme", DefaultsValue{std::string("dark")}},
                                                   {"isActivated", DefaultsValue{false}},
                                                   {"theme", std::nullopt},
                                                   {"never-stored", std::nullopt}}));
  // Filtering by key keeps that key's writes in their original relative order.
  EXPECT_EQ(defaults.writes("isActivated"),
            (std::vector<Write>{{"isActivated", DefaultsValue{true}},
                                {"isActivated", DefaultsValue{false}}}));
  // The stored value follows the last write, while the log keeps both writes.
  EXPECT_EQ(defaults.object("isActivated"), DefaultsValue{false});
  EXPECT_FALSE(defaults.contains("theme"));
}

TEST(MemoryUserDefaultsTest, ClearingTheLogKeepsTheValues) {
  MemoryUserDefaults defaults;
  defaults.setInteger("count", 3);
  defaults.clearWriteLog();

  EXPECT_TRUE(defaults.writes().empty());
  EXPECT_EQ(defaults.integerValue("count"), 3);
  defaults.setInteger("count", 4);
  // Only writes made after the clear appear. The expected value is built as int64_t so that the
  // variant alternative matches what setInteger stores.
  EXPECT_EQ(defaults.writes(), (std::vector<Write>{{"count", DefaultsValue{std::int64_t{4}}}}));
}

TEST(SimBundleTest, LooksUpInfoResourcesAndEnvironmentInItsMaps) {
  SimBundle bundle;
  bundle.resources["DeviceCatalog.json"] = "{}";
  bundle.environment["POSTHOG_HOST"] = "https://example.test";

  // A default-constructed bundle already answers these two; an info key absent from its map reads
  // as nullopt.
  EXPECT_EQ(bundle.bundleIdentifier(), "com.orvane.Presswick");
  EXPECT_EQ(bundle.infoValue("CFBundleShortVersionString"), "1.0.0");
  EXPECT_EQ(bundle.infoValue("PostHogHost"), std::nullopt);
  // Resources are looked up by name plus extension, so the same name with another extension
  // misses.
  EXPECT_EQ(bundle.resourceContents("DeviceCatalog", "json"), "{}");
  EXPECT_EQ(bundle.resourceContents("DeviceCatalog", "plist"), std::nullopt);
  EXPECT_EQ(bundle.environmentValue("POSTHOG_HOST"), "https://example.test");
  EXPECT_EQ(bundle.environmentValue("HOME"), std::nullopt);
}

}  // namespace
}  // namespace clikora::sim

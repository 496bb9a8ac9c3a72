/*
 * Checks how SoftwareUpdateManager drives a simulated updater. Making the manager starts the
 * updater once and asks for one background probe. The updater's answers reach the manager only
 * when the virtual scheduler runs the main queue; there they set availableVersion and fire
 * objectWillChange. A relaunch notice writes the restore-window flag to the in-memory defaults
 * only while the fake window reports itself visible, and answers still queued after the manager is
 * destroyed must change nothing.
 */
#include "services/software_update_manager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_updater.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "settings/config.hpp"

namespace clikora {
namespace {

// The test sets the window's visibility directly; the manager can only read it through
// isWindowVisible.
class FakeMainWindow final : public MainWindowVisibility {
 public:
  bool visible = false;
  [[nodiscard]] bool isWindowVisible() const override { return visible; }
};

// Members are built in order, so the scheduler exists before the updater takes its main queue and
// the manager is built last, from the parts above it; destruction runs the other way, so the
// manager goes first.
struct UpdateHarness {
  sim::VirtualScheduler scheduler;
  std::shared_ptr<sim::SimUpdater> updater =
      std::make_shared<sim::SimUpdater>(scheduler.mainQueue());
  std::shared_ptr<sim::MemoryUserDefaults> defaults = std::make_shared<sim::MemoryUserDefaults>();
  std::shared_ptr<FakeMainWindow> window = std::make_shared<FakeMainWindow>();
  std::unique_ptr<SoftwareUpdateManager> manager =
      std::make_unique<SoftwareUpdateManager>(updater, defaults, window);
};

TEST(SoftwareUpdateManager, StartsTheUpdaterAndProbesOnceWhenMade) {
  UpdateHarness harness;
  EXPECT_EQ(harness.updater->startCount(), 1);
  EXPECT_EQ(harness.updater->backgroundProbeCount(), 1);
  EXPECT_EQ(harness.updater->userCheckCount(), 0);
  EXPECT_EQ(harness.manager->availableVersion.get(), std::nullopt);

  // A check before any answer uses the same, already started updater.
  harness.manager->checkForUpdates();
  EXPECT_EQ(harness.updater->userCheckCount(), 1);
  EXPECT_EQ(harness.updater->startCount(), 1);
  // updaterController must hand back the very updater the harness passed in, not a copy.
  EXPECT_EQ(&harness.manager->updaterController(), harness.updater.get());
}

TEST(SoftwareUpdateManager, PublishesTheFoundVersionUntilNoUpdateIsReported) {
  UpdateHarness harness;
  std::vector<std::optional<std::string>> seen;
  int willChange = 0;
  // The subscription receives the current value at once, which is why the expected list at the end
  // starts with nullopt before any report.
  auto subscription = harness.manager->availableVersion.subscribe(
      [&](const std::optional<std::string>& version) { seen.push_back(version); });
  auto notice = harness.manager->objectWillChange.connect([&] { ++willChange; });

  harness.updater->reportFound("2.1 (45)");
  EXPECT_EQ(harness.manager->availableVersion.get(), std::nullopt);  // delivered on the main queue
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(harness.manager->availableVersion.get(), "2.1 (45)");

  // The failure text is not kept anywhere; a not-found answer only clears the published version
  // back to nullopt.
  harness.updater->reportNotFound("the feed could not be read");
  harness.scheduler.runUntilIdle();
  EXPECT_EQ(harness.manager->availableVersion.get(), std::nullopt);
  EXPECT_EQ(seen,
            (std::vector<std::optional<std::string>>{std::nullopt, "2.1 (45)", std::nullopt}));
  // Three values were seen but only two were changes, and each change fires objectWillChange once.
  EXPECT_EQ(willChange, 2);
}

TEST(SoftwareUpdateManager, TheRestoreFlagIsWrittenOnlyWhileTheMainWindowIsVisible) {
  // Both visibility states run in one test, and SCOPED_TRACE tags any failure with the state that
  // produced it.
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    UpdateHarness harness;
    harness.window->visible = visible;
    harness.updater->reportWillRelaunch();
    harness.scheduler.runUntilIdle();
    const auto writes = harness.defaults->writes(Config::restoreWindowAfterUpdateKey);
    if (visible) {
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].value, platform::DefaultsValue{true});
    } else {
      EXPECT_TRUE(harness.defaults->writes().empty());
    }
  }
}

TEST(SoftwareUpdateManager, AnswersAfterTheManagerIsGoneAreIgnored) {
  UpdateHarness harness;
  harness.window->visible = true;
  harness.updater->reportFound("3.0");
  harness.updater->reportWillRelaunch();
  // The found and relaunch answers are still queued when the manager is destroyed; running them
  // afterwards must leave the defaults untouched even though the window is visible.
  harness.manager.reset();
  harness.scheduler.runUntilIdle();
  EXPECT_TRUE(harness.defaults->writes().empty());
}

}  // namespace
}  // namespace clikora

/*
 * Drives the application entry, TapwellApp, end to end on simulated platform services and virtual
 * time. The fixture owns every simulated service. launch() hands them to TapwellApp together with
 * factories for the device manager, the status item and a FakeRootView, then opens the scene and
 * finishes launching, in that order. Each test then runs or advances the virtual scheduler and
 * checks what reached the simulated application, window, updater, analytics and device manager.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/root_view_lifecycle.hpp"
#include "app/tapwell_app.hpp"
#include "app_fixture.hpp"
#include "platform/sim/sim_bundle.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/sim_status_item.hpp"
#include "platform/sim/sim_updater.hpp"

namespace clikora::testing {
namespace {

// A root view without widgets: it does what every root view does when it is
// placed and shown, and remembers what it was made from.
class FakeRootView final : public platform::RootView {
 public:
  // The lifecycle is built from the models it was given, so the test can compare both against what
  // the app exposes.
  explicit FakeRootView(const RootViewModels& madeFrom)
      : models(madeFrom),
        lifecycle(madeFrom.appState, madeFrom.mainWindowStore, madeFrom.analytics) {}
  void viewDidMoveToWindow(const std::shared_ptr<platform::Window>& window) override {
    lifecycle.didMoveToWindow(window);
  }
  // "Features" is the screen name the launch test expects to find in the analytics screens.
  void viewDidAppear() override { lifecycle.didAppear("Features"); }

  RootViewModels models;
  RootViewLifecycle lifecycle;
};

class AppEntryTest : public ::testing::Test {
 protected:
  void launch() {
    // The factories capture the fixture, so the services they hand out must outlive the app; app
    // is declared last and is therefore destroyed first.
    auto makeDevices = [this] {
      return std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
          *defaults, scheduler.mainQueue(), scheduler, hidDevices,
          [this](std::string label) { return scheduler.makeSerialQueue(std::move(label)); },
          DeviceCatalog::empty()});
    };
    // The view is kept in the fixture so tests can check that the app holds this same instance.
    auto makeRootView = [this](const RootViewModels& models) {
      rootView = std::make_shared<FakeRootView>(models);
      return rootView;
    };
    app = std::make_unique<TapwellApp>(
        AppEnvironment{defaults, scheduler.mainQueue(), scheduler, application, accessibility,
                       loginItem, updater, interceptor, analytics, makeDevices,
                       [this] { return statusBar.makeItem(); }, bundle, makeRootView});
    // The scene is opened before launching finishes; the restore test calls finishLaunching a
    // second time to check what a repeated launch does.
    app->openScene();
    application.finishLaunching();
  }

  sim::VirtualScheduler scheduler;
  std::shared_ptr<sim::MemoryUserDefaults> defaults = std::make_shared<sim::MemoryUserDefaults>();
  sim::SimApplication application;
  sim::SimAccessibility accessibility{true};
  sim::SimLoginItem loginItem;
  std::shared_ptr<sim::SimUpdater> updater =
      std::make_shared<sim::SimUpdater>(scheduler.mainQueue());
  FakeInterceptor interceptor{*defaults};
  RecordingAnalytics analytics;
  sim::SimHidRegistry hidDevices{scheduler.mainQueue()};
  sim::SimStatusBar statusBar;
  std::shared_ptr<sim::SimBundle> bundle = std::make_shared<sim::SimBundle>();
  std::shared_ptr<FakeRootView> rootView;
  std::unique_ptr<TapwellApp> app;
};

TEST_F(AppEntryTest, StartsTheServicesInOrderAndOpensTheWindow) {
  launch();
  ASSERT_FALSE(analytics.log.empty());
  // Analytics setup is the first thing logged, before any event or screen.
  EXPECT_EQ(analytics.log.front(), "setup");
  EXPECT_EQ(updater->startCount(), 1);
  EXPECT_EQ(updater->backgroundProbeCount(), 1);
  ASSERT_TRUE(app->menuBarManager());
  EXPECT_EQ(app->menuBarManager()->appState(), app->appState());

  // The root view was made once from the entry's models and services.
  ASSERT_TRUE(rootView);
  EXPECT_EQ(app->rootView(), rootView);
  EXPECT_EQ(rootView->models.appState, app->appState());
  EXPECT_EQ(rootView->models.softwareUpdateManager, app->softwareUpdateManager());
  EXPECT_EQ(rootView->models.mouseDeviceManager, app->mouseDeviceManager());
  EXPECT_EQ(rootView->models.mainWindowStore, app->mainWindowStore());
  EXPECT_EQ(rootView->models.defaults, defaults);
  EXPECT_EQ(rootView->models.bundle, bundle);
  EXPECT_EQ(&rootView->models.accessibility, &accessibility);
  ASSERT_TRUE(app->saveFailureNotice());
  EXPECT_EQ(rootView->models.saveFailureNotice, app->saveFailureNotice());
  EXPECT_EQ(application.scene()->rootView, rootView);

  // The root view handed its window over and re-read the permission on showing.
  auto window = application.sceneWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(app->mainWindowStore()->window(), window);
  // Permission is read exactly once, when the root view appears.
  EXPECT_EQ(accessibility.queryCount(), 1);
  EXPECT_EQ(analytics.screens, std::vector<std::string>{"Features"});
  ASSERT_TRUE(application.scene());
  EXPECT_TRUE(application.scene()->hiddenTitleBar);

  // The first of the two menu commands starts one user check when invoked; the second carries the
  // 'b' shortcut.
  ASSERT_EQ(application.menuCommands().size(), 2U);
  EXPECT_EQ(application.menuCommands()[0].title, "Check for Updates...");
  application.menuCommands()[0].action();
  EXPECT_EQ(updater->userCheckCount(), 1);
  EXPECT_EQ(application.menuCommands()[1].title, "Toggle Sidebar");
  EXPECT_EQ(application.menuCommands()[1].shortcut, platform::KeyboardShortcut{'b'});

  // The content size is only checked after all queued work has run.
  scheduler.runAll();
  EXPECT_EQ(window->contentSize(), (platform::Size{900, 760}));
}

TEST_F(AppEntryTest, ASaveThatFailsDuringLaunchIsKeptUntilTheWindowTellsIt) {
  const platform::SaveFailure readOnly{"/home/user/.config/com.orvane.Presswick/defaults.json",
                                       "cannot create a temporary file: Read-only file system"};
  // Saves are made to fail before launch, so the failure arises while the app is starting and must
  // still be held by the notice.
  defaults->failSaves(readOnly);
  launch();
  scheduler.runUntilIdle();
  ASSERT_TRUE(app->saveFailureNotice());
  EXPECT_EQ(*app->saveFailureNotice()->failure, readOnly);
}

// The restore flag is removed during launch itself, but activation only comes after 100 ms of
// virtual time: none at 99 ms, one at 100 ms, which also turns the accessory policy back to
// regular.
TEST_F(AppEntryTest, TheRestoreFlagShowsTheWindowOnceAndIsRemoved) {
  defaults->setBool(Config::restoreWindowAfterUpdateKey, true);
  launch();
  EXPECT_FALSE(defaults->contains(Config::restoreWindowAfterUpdateKey));
  application.setActivationPolicy(platform::ActivationPolicy::accessory);
  scheduler.advance(std::chrono::milliseconds(99));
  EXPECT_EQ(application.activations().size(), 0U);
  scheduler.advance(std::chrono::milliseconds(1));
  scheduler.runUntilIdle();
  EXPECT_EQ(application.activations().size(), 1U);
  EXPECT_EQ(application.activationPolicy(), platform::ActivationPolicy::regular);

  // With the flag gone, a further launch activates nothing more.
  application.finishLaunching();  // as a second launch would
  scheduler.runAll();
  EXPECT_EQ(application.activations().size(), 1U);
}

// Without a restore flag launch activates nothing, so the single activation is the reopen's; the
// window is ordered front once at launch and once on reopen.
TEST_F(AppEntryTest, ReopenShowsTheWindowEvenWhenVisible) {
  launch();
  scheduler.runAll();
  EXPECT_TRUE(application.reopen());
  scheduler.runUntilIdle();
  EXPECT_EQ(application.activations().size(), 1U);
  EXPECT_EQ(application.sceneWindow()->orderFrontCount(), 2);
}

// With no tray icon and no window the user gets one notice naming the way back, and a reopen shows
// the window and restores the regular policy.
TEST_F(AppEntryTest, WithTheIconHiddenAndTheWindowClosedASecondLaunchBringsTheWindowBack) {
  launch();
  scheduler.runAll();
  ASSERT_NE(statusBar.item(), nullptr);
  EXPECT_EQ(app->menuBarManager()->statusItem(), statusBar.item());
  app->appState()->showMenuBarIcon = false;
  application.sceneWindow()->userClose();
  scheduler.runUntilIdle();
  EXPECT_TRUE(statusBar.items().empty());
  EXPECT_FALSE(application.sceneWindow()->isVisible());
  ASSERT_EQ(application.notices().size(), 1U) << "the user is told how to get back";
  EXPECT_NE(application.notices()[0].find("launch Clikora again"), std::string::npos);

  application.reopen();  // what a second launch tells the running program
  scheduler.runUntilIdle();
  EXPECT_TRUE(application.sceneWindow()->isVisible());
  EXPECT_EQ(application.activationPolicy(), platform::ActivationPolicy::regular);
}

// Hide and unhide change the switch without any scheduler run in between.
TEST_F(AppEntryTest, HideAndUnhideReachTheDeviceManagersSwitch) {
  launch();
  scheduler.runAll();
  auto devices = app->mouseDeviceManager();
  EXPECT_TRUE(devices->devicePageUpdatesEnabled());
  application.hide();
  EXPECT_FALSE(devices->devicePageUpdatesEnabled());
  application.unhide();
  EXPECT_TRUE(devices->devicePageUpdatesEnabled());
}

// With the tray icon still shown, closing only moves the app to the accessory policy and gives no
// notice.
TEST_F(AppEntryTest, ClosingTheWindowTurnsLiveReadOutsOffUntilItIsShownAgain) {
  launch();
  scheduler.runAll();
  auto devices = app->mouseDeviceManager();
  application.sceneWindow()->userClose();
  scheduler.runUntilIdle();
  EXPECT_FALSE(devices->devicePageUpdatesEnabled());
  EXPECT_EQ(application.activationPolicy(), platform::ActivationPolicy::accessory);
  EXPECT_TRUE(application.notices().empty()) << "the tray shows the way back";
  EXPECT_TRUE(application.reopen());
  scheduler.runUntilIdle();
  EXPECT_TRUE(devices->devicePageUpdatesEnabled());
  EXPECT_EQ(application.activationPolicy(), platform::ActivationPolicy::regular);
}

// No scheduler run is needed: the window's appearance changes as soon as the theme is assigned.
TEST_F(AppEntryTest, ThemeChangesReachTheWindowAtOnce) {
  launch();
  auto window = application.sceneWindow();
  EXPECT_EQ(window->preferredAppearance(), std::nullopt);
  app->appState()->appTheme = AppTheme::dark;
  EXPECT_EQ(window->preferredAppearance(), platform::Appearance::dark);
}

// Flushing is the last thing analytics sees on termination.
TEST_F(AppEntryTest, TerminationFlushesAnalytics) {
  launch();
  application.terminate();
  EXPECT_EQ(analytics.log.back(), "flush");
}

}  // namespace
}  // namespace clikora::testing

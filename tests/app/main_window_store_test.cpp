/*
 * Tests how MainWindowStore adopts a window, sizes it, stores its size and reacts to close,
 * miniaturize and hide, using a simulated application, an in-memory defaults store and a virtual
 * scheduler. Each fixture builds one store over these, records every visibility report the store
 * sends to its handler, and adds one simulated window to the application. Work the store defers
 * runs only when a test advances or drains the scheduler. Assertions placed before and after those
 * calls therefore separate what happens at once from what happens later. Sizes are stored as
 * brace-wrapped text through windowSizeText and windowSizeFromText.
 */
#include "app/main_window_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/window_size_text.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "platform/sim/sim_application.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora::testing {
namespace {

using namespace std::chrono_literals;
using platform::ActivationPolicy;
using platform::Size;

// Defaults key under which the store keeps the content size as text; the tests read it back
// through defaults.stringValue.
constexpr std::string_view kSizeKey = "com.orvane.Presswick.mainWindowContentSize.v2";

class MainWindowStoreTest : public ::testing::Test {
 protected:
  // The handler is set before any test runs, so every report, including those from deferred work,
  // lands in reported in call order.
  MainWindowStoreTest() {
    store->setDeviceUpdatesVisibilityHandler([this](bool visible) { reported.push_back(visible); });
    // Adding the window to the application also makes it reachable by the store's own window
    // search, not only through setWindow.
    application.addWindow(window);
  }

  // Adopts the window and lets its default size settle.
  void adopt() {
    // Showing before setWindow takes the deferred-size path, and runAll lets that resize fire, so
    // tests start from a settled size.
    window->setVisible(true);
    store->setWindow(window);
    scheduler.runAll();
  }

  // Time moves only when a test advances it, which makes the 100 ms deferral observable to the
  // millisecond.
  sim::VirtualScheduler scheduler;
  sim::MemoryUserDefaults defaults;
  sim::SimApplication application;
  // Declared after scheduler, defaults and application, so those members are already constructed
  // when make receives them.
  std::shared_ptr<MainWindowStore> store =
      MainWindowStore::make(application, *scheduler.mainQueue(), defaults);
  std::shared_ptr<sim::SimWindow> window = std::make_shared<sim::SimWindow>();
  // Visibility values reported by the store, oldest first.
  std::vector<bool> reported;
};

// A hidden window is set up synchronously: identifier, delegate, kept on close, a 760x600 minimum,
// a maximum width of 1100, and one resize to the 900x760 default, which is also written to
// defaults.
TEST_F(MainWindowStoreTest, AWindowAdoptedBeforeItIsShownTakesTheDefaultSizeAtOnceAndOnlyThen) {
  store->setWindow(window);
  EXPECT_EQ(window->identifier(), "main-window");
  EXPECT_TRUE(window->hasDelegate());
  EXPECT_FALSE(window->releasedWhenClosed());
  EXPECT_EQ(window->contentMinSize(), (Size{760, 600}));
  EXPECT_EQ(window->contentMaxSize().width, 1100);
  EXPECT_EQ(window->contentSizeLog(), std::vector<Size>{(Size{900, 760})});
  EXPECT_EQ(defaults.stringValue(kSizeKey), "{900, 760}");

  // Shown, the window is sized by the desktop (a tiling compositor's tile): no
  // late resize overrides that.
  window->setVisible(true);
  // One second is well past the 100 ms deferral shown in the next test, so any late resize would
  // appear in the log.
  scheduler.advance(1s);
  EXPECT_EQ(window->contentSizeLog().size(), 1U);
  // Adopting alone does not tell the listener.
  EXPECT_TRUE(reported.empty());
}

TEST_F(MainWindowStoreTest, AWindowAdoptedWhileShownTakesTheDefaultSizeLater) {
  window->setVisible(true);
  store->setWindow(window);
  // 99 ms and then 1 ms bracket the deferral: nothing is applied at 99 ms, and the default is
  // applied at exactly 100 ms.
  scheduler.advance(99ms);
  EXPECT_TRUE(window->contentSizeLog().empty());
  scheduler.advance(1ms);
  EXPECT_EQ(window->contentSizeLog(), std::vector<Size>{(Size{900, 760})});
  EXPECT_EQ(defaults.stringValue(kSizeKey), "{900, 760}");
}

// A stored size is applied at once, even to a shown window, only when it parses and both sides are
// positive; zero, negative, non-numeric text or a missing comma fall back to the deferred 900x760
// default.
TEST_F(MainWindowStoreTest, OnlyAPositiveStoredSizeCounts) {
  struct Case {
    const char* stored;
    Size expected;
    bool immediate;
  };
  const Case cases[] = {
      {"{1000, 700}", {1000, 700}, true}, {"{500.5, 300}", {500.5, 300}, true},
      {"{0, 700}", {900, 760}, false},    {"{1000, -1}", {900, 760}, false},
      {"wide", {900, 760}, false},        {"{1000 700}", {900, 760}, false},
  };
  // A fresh window per case keeps each size log to that case alone; setWindow re-points the store
  // at it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    defaults.setString(kSizeKey, c.stored);
    auto target = std::make_shared<sim::SimWindow>();
    target->setVisible(true);  // a default for a shown window comes later
    store->setWindow(target);
    EXPECT_EQ(target->contentSizeLog().size(), c.immediate ? 1U : 0U);
    scheduler.runAll();
    // Exactly one resize exists either way, so an immediately applied stored size is not followed
    // by a deferred default.
    ASSERT_EQ(target->contentSizeLog().size(), 1U);
    EXPECT_EQ(target->contentSizeLog().back(), c.expected);
  }
}

// The two text functions must be inverses for fractional, tiny and very large values; parsing
// accepts surrounding spaces but rejects NaN and trailing text.
TEST_F(MainWindowStoreTest, SizeTextRoundTrips) {
  const Size sizes[] = {{900, 760}, {760.25, 600}, {1100, 1e6}, {0.1, 3}};
  for (const Size& size : sizes) {
    const auto text = windowSizeText(size);
    EXPECT_EQ(windowSizeFromText(text), size) << text;
  }
  EXPECT_EQ(windowSizeText({900, 760}), "{900, 760}");
  EXPECT_EQ(windowSizeFromText(" {1, 2} "), (Size{1, 2}));
  EXPECT_EQ(windowSizeFromText("{nan, 2}"), std::nullopt);
  EXPECT_EQ(windowSizeFromText("{1, 2} x"), std::nullopt);
}

TEST_F(MainWindowStoreTest, ClosingStoresTheSizeThenMakesTheApplicationAnAccessory) {
  adopt();
  // A user's live resize writes the size straight away.
  window->userResize({1000, 800});
  EXPECT_EQ(defaults.stringValue(kSizeKey), "{1000, 800}");
  window->setContentSize({1010, 810});  // not a live resize: not stored
  EXPECT_EQ(defaults.stringValue(kSizeKey), "{1000, 800}");

  // Closing writes the current size, including the programmatic 1010x810, but the policy change
  // waits: the policy log is still empty.
  window->userClose();
  EXPECT_EQ(defaults.stringValue(kSizeKey), "{1010, 810}");
  EXPECT_TRUE(application.policyLog().empty());
  // Draining runs the deferred check, which finds the window closed, reports false once and
  // switches the application to accessory.
  scheduler.runUntilIdle();
  EXPECT_EQ(reported, std::vector<bool>{false});
  EXPECT_EQ(application.activationPolicy(), ActivationPolicy::accessory);
}

TEST_F(MainWindowStoreTest, ClosingThenShowingAgainBeforeTheCheckKeepsTheApplicationRegular) {
  adopt();
  window->userClose();
  window->setVisible(true);
  // The deferred check now finds a visible window, so neither the policy nor the listener changes.
  scheduler.runUntilIdle();
  EXPECT_TRUE(application.policyLog().empty());
  EXPECT_TRUE(reported.empty());
}

TEST_F(MainWindowStoreTest, ShowWindowRestoresAMiniaturizedWindowAndActivates) {
  adopt();
  // Miniaturizing reports false at once, unlike adoption, which reports nothing.
  window->userMiniaturize();
  EXPECT_EQ(reported, std::vector<bool>{false});
  // Starting from accessory lets the test see showWindow switch the policy back to regular.
  application.setActivationPolicy(ActivationPolicy::accessory);

  store->showWindow();
  EXPECT_TRUE(window->isMiniaturized());  // the work is deferred
  scheduler.runUntilIdle();
  EXPECT_FALSE(window->isMiniaturized());
  EXPECT_EQ(application.activationPolicy(), ActivationPolicy::regular);
  EXPECT_EQ(window->orderFrontCount(), 2);
  EXPECT_EQ(application.activations(), std::vector<bool>{true});
  // Deminiaturizing tells the listener, and so does the end of the task.
  EXPECT_EQ(reported, (std::vector<bool>{false, true, true}));
}

TEST_F(MainWindowStoreTest, ShowWindowWithoutAWindowOnlyActivates) {
  // A separate application with no windows keeps the fixture's window out of this store's search,
  // so there is nothing to deminiaturize and the listener hears nothing.
  sim::SimApplication bare;
  auto lonely = MainWindowStore::make(bare, *scheduler.mainQueue(), defaults);
  std::vector<bool> heard;
  lonely->setDeviceUpdatesVisibilityHandler([&](bool visible) { heard.push_back(visible); });
  lonely->showWindow();
  scheduler.runUntilIdle();
  EXPECT_EQ(bare.activationPolicy(), ActivationPolicy::regular);
  EXPECT_EQ(bare.activations().size(), 1U);
  EXPECT_TRUE(heard.empty());
}

// The search skips a panel and a window without a content view controller and takes the remaining
// candidate; a window with the main-window identifier wins as soon as it is added, even while
// hidden.
TEST_F(MainWindowStoreTest, WindowSearchPrefersTheIdentifierThenACandidate) {
  sim::SimApplication app;
  auto panel = std::make_shared<sim::SimWindow>();
  panel->setPanel(true);
  auto plain = std::make_shared<sim::SimWindow>();
  plain->setContentViewController(nullptr);
  auto candidate = std::make_shared<sim::SimWindow>();
  app.addWindow(panel);
  app.addWindow(plain);
  app.addWindow(candidate);
  auto finder = MainWindowStore::make(app, *scheduler.mainQueue(), defaults);
  candidate->setVisible(true);
  // finder was made before candidate was shown, so both the window lookup and its visibility are
  // read when queried, not at make time.
  EXPECT_TRUE(finder->isWindowVisible());
  EXPECT_EQ(finder->window(), candidate);

  auto named = std::make_shared<sim::SimWindow>();
  named->setIdentifier("main-window");
  app.addWindow(named);
  EXPECT_FALSE(finder->isWindowVisible());  // the named window wins and is not shown
  EXPECT_EQ(finder->window(), named);
}

TEST_F(MainWindowStoreTest, DevicePageVisibilityFollowsHideAndMiniaturize) {
  adopt();
  EXPECT_TRUE(store->isDevicePageVisible());
  // Hiding the application hides the device page even though the window itself still counts as
  // visible.
  application.hide();
  EXPECT_FALSE(store->isDevicePageVisible());
  EXPECT_TRUE(store->isWindowVisible());
  // Unhiding first leaves miniaturizing as the only reason for the false result below.
  application.unhide();
  window->userMiniaturize();
  EXPECT_FALSE(store->isDevicePageVisible());
}

TEST_F(MainWindowStoreTest, SidebarCommandsNeedAnAdoptedWindow) {
  auto split = std::make_shared<sim::SimSplitViewController>();
  auto root = std::make_shared<sim::SimViewController>();
  root->children.push_back(std::make_shared<sim::SimViewController>());
  // The split view sits as the second child of the root, so the store has to look below the root
  // to find it.
  root->children.push_back(split);
  window->setContentViewController(root);
  window->setHasFirstResponder(true);

  // Before adoption both commands do nothing to the split view.
  store->toggleSidebar();
  store->showSidebar();
  EXPECT_EQ(split->toggleCount, 0);

  adopt();
  store->showSidebar();  // open already: nothing
  EXPECT_EQ(split->toggleCount, 0);
  // Toggling collapses the first item; showSidebar then expands it because it is now collapsed.
  store->toggleSidebar();
  EXPECT_TRUE(split->firstItemCollapsed);
  store->showSidebar();
  EXPECT_FALSE(split->firstItemCollapsed);
  // While a split view is found, nothing goes through the first responder.
  EXPECT_EQ(window->firstResponderToggleCount(), 0);

  // A content tree without a split view makes each command fall back to the first responder, one
  // toggle each.
  window->setContentViewController(std::make_shared<sim::SimViewController>());
  store->toggleSidebar();
  store->showSidebar();
  EXPECT_EQ(window->firstResponderToggleCount(), 2);
}

}  // namespace
}  // namespace clikora::testing

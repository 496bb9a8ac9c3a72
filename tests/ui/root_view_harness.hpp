#pragma once

#include <QMainWindow>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.hpp"
#include "app/main_window_store.hpp"
#include "devices/mouse_device_manager_test_support.hpp"
#include "platform/qt/qt_window.hpp"
#include "platform/sim/sim_bundle.hpp"
#include "platform/sim/sim_updater.hpp"
#include "services/software_update_manager.hpp"
#include "ui/window/content_view.hpp"
#include "ui_test_support.hpp"

namespace clikora::testing {

// The main window's root view over the real models on simulated services and
// virtual time, placed in a real Qt window shown offscreen. Links open into
// `openedUrls`.
class RootViewHarness {
 public:
  sim::VirtualScheduler scheduler;
  std::shared_ptr<sim::MemoryUserDefaults> defaults = std::make_shared<sim::MemoryUserDefaults>();
  FakeInterceptor interceptor{*defaults};
  RecordingAnalytics analytics;
  sim::SimAccessibility accessibility{true};
  sim::SimLoginItem loginItem;
  sim::SimApplication application;
  sim::SimHidRegistry hid{scheduler.mainQueue()};
  FakeDriverRegistry drivers;
  // The catalog the device manager is made with; set it before make().
  DeviceCatalog catalog = DeviceCatalog::empty();
  // Makes the device manager's metrics queue: a virtual one unless a test needs a
  // real thread (the real drivers block on it while the main queue runs).
  std::function<std::shared_ptr<SerialQueue>(std::string)> makeMetricsQueue =
      [this](std::string label) { return scheduler.makeSerialQueue(std::move(label)); };
  std::shared_ptr<sim::SimUpdater> updater =
      std::make_shared<sim::SimUpdater>(scheduler.mainQueue());
  std::shared_ptr<sim::SimBundle> bundle = std::make_shared<sim::SimBundle>();
  std::shared_ptr<MainWindowStore> store;
  std::shared_ptr<AppState> appState;
  std::shared_ptr<SoftwareUpdateManager> updates;
  std::shared_ptr<MouseDeviceManager> devices;
  std::shared_ptr<SaveFailureNotice> saveFailures;
  std::vector<QUrl> openedUrls;
  std::shared_ptr<platform::QtWindow> window;
  std::shared_ptr<ui::ContentView> view;

  // Makes the models, then the root view.
  ui::ContentView& make() {
    if (!appState) {
      store = MainWindowStore::make(application, *scheduler.mainQueue(), *defaults);
      saveFailures = SaveFailureNotice::make(defaults, scheduler.mainQueue());
      appState =
          AppState::make(AppStateServices{*defaults, *scheduler.mainQueue(), scheduler, interceptor,
                                          analytics, accessibility, loginItem, application});
      updates = std::make_shared<SoftwareUpdateManager>(updater, defaults, store);
      devices = std::make_shared<MouseDeviceManager>(MouseDeviceManagerServices{
          *defaults, scheduler.mainQueue(), scheduler, hid, makeMetricsQueue, catalog});
    }
    view = std::make_shared<ui::ContentView>(
        RootViewModels{appState, updates, devices, store, defaults, scheduler.mainQueue(), bundle,
                       analytics, accessibility, saveFailures},
        ui::ContentView::Options{[this](const QUrl& url) {
                                   openedUrls.push_back(url);
                                   return true;
                                 },
                                 {}});
    return *view;
  }

  // Places the view in a window of the given size and shows it, as the
  // application entry does.
  ui::ContentView& show(QSize size = QSize(900, 760)) {
    if (!view) make();
    window = std::make_shared<platform::QtWindow>();
    window->setRootView(view);
    view->viewDidMoveToWindow(window);
    run();
    window->widget()->resize(size);
    window->widget()->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    run();
    return *view;
  }

  // Runs the main queue, and what it schedules within 0.2 s, and Qt's pending events.
  void run() {
    for (int round = 0; round < 2; ++round) {
      scheduler.runUntilIdle();
      processEvents();
    }
    scheduler.advance(std::chrono::milliseconds(200));
    scheduler.runUntilIdle();
    processEvents();
  }

  QWidget& root() const { return *window->widget(); }
};

}  // namespace clikora::testing

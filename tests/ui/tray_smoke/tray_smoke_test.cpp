// The status item in a real X tray: under Xvfb, with the small XEmbed tray host
// wmsystemtray started after the item exists, the icon docks with a real geometry
// and its context menu holds the model's titles. The tray's coming and going are
// heard with no timer running: an idle program without a tray never wakes to
// look for one. Run by `xvfb-run`.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <functional>

#include "support/qt_test_support.hpp"
#include "ui/menubar/qt_status_item.hpp"

namespace clikora::testing {
namespace {

// The tray host is a separate program that takes its own time to start.
constexpr int kTrayHostLimitMs = 20000;

// Runs Qt's events except timers until `done`, for at most `limitMs`.
bool waitWithoutTimers(const std::function<bool()>& done, int limitMs = kTrayHostLimitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
    QThread::msleep(2);
  }
  return true;
}

TEST(TraySmoke, TheIconDocksOnceATrayAppearsAndCarriesTheMenu) {
  ui::QtStatusItem item;
  platform::StatusMenu model;
  for (const char* title : {"Profile", "Smooth Scroll", "Open Settings...", "Quit"}) {
    platform::StatusMenuEntry entry;
    entry.kind = platform::StatusMenuEntryKind::command;
    entry.title = title;
    model.entries.push_back(entry);
  }
  item.setMenu(model);
  item.setIcon(platform::StatusIcon{true});
  item.setToolTip("Clikora");
  ASSERT_FALSE(item.isShownByHost()) << "a tray host is already running";
  EXPECT_EQ(item.trayIcon(), nullptr) << "the tray icon waits for a host";

  QProcess tray;
  tray.start(QStringLiteral("wmsystemtray"), {QStringLiteral("--non-wmaker")});
  ASSERT_TRUE(tray.waitForStarted(10000)) << tray.errorString().toStdString();
  EXPECT_TRUE(waitWithoutTimers([&] { return item.isShownByHost() && item.trayIcon() != nullptr; }))
      << "the XEmbed tray went unseen";
  EXPECT_TRUE(waitFor([&] {
    return item.trayIcon() != nullptr && !item.trayIcon()->geometry().isEmpty();
  })) << "the icon never docked";
  ASSERT_NE(item.trayIcon(), nullptr);
  EXPECT_TRUE(item.trayIcon()->isVisible());

  QMenu* menu = item.trayIcon()->contextMenu();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (QAction* action : menu->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"Profile", "Smooth Scroll", "Open Settings...", "Quit"}));

  tray.terminate();
  if (!tray.waitForFinished(5000)) tray.kill();
  tray.waitForFinished(5000);
  EXPECT_TRUE(waitWithoutTimers([&] { return !item.isShownByHost(); }))
      << "the tray's going went unseen";
}

}  // namespace
}  // namespace clikora::testing

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

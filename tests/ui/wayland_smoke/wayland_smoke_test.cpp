// The window shell under a real Wayland compositor: weston's headless backend in a
// runtime folder of the test's own, Qt's wayland platform. The first window maps
// at its size and keeps it, with a minimum size and no maximum; a second launch's
// activation token reaches the window; the program itself runs there and answers a
// second launch. Skipped, with the reason, only when weston or Qt's wayland
// platform cannot be had here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_store.hpp"
#include "platform/qt/qt_application.hpp"
#include "platform/qt/qt_main_queue.hpp"
#include "platform/qt/single_instance.hpp"
#include "platform/sim/memory_user_defaults.hpp"
#include "support/child_process.hpp"
#include "support/qt_test_support.hpp"

namespace clikora::testing {
namespace {

constexpr char kSocketName[] = "clikora-wayland-smoke";
constexpr auto kProgramLimit = std::chrono::seconds(30);

// Why the compositor could not be had; empty once it runs.
std::string unavailable;
std::optional<ProgramFolders> folders;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Lets the event loop run for `ms`: long enough for a late resize to have come.
void runFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The sizes a widget is given while it is on screen.
class ResizeLog final : public QObject {
 public:
  explicit ResizeLog(QWidget& widget) { widget.installEventFilter(this); }
  std::vector<QSize> sizes;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Resize && widget != nullptr && widget->isVisible())
      sizes.push_back(static_cast<QResizeEvent*>(event)->size());
    return false;
  }
};

// The main window's root view as the program's shell has it: placing it in a
// window hands the window to the window holder.
class AdoptingRootView final : public platform::RootView {
 public:
  explicit AdoptingRootView(std::shared_ptr<MainWindowStore> store) : store_(std::move(store)) {}
  void viewDidMoveToWindow(const std::shared_ptr<platform::Window>& window) override {
    store_->setWindow(window);
  }
  void viewDidAppear() override {}

 private:
  std::shared_ptr<MainWindowStore> store_;
};

class WaylandSmokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  }

  // Opens the main window as the program does, with nothing stored.
  QWidget& openWindow() {
    application.openWindowScene(platform::WindowScene{std::make_shared<AdoptingRootView>(store)});
    auto window = std::dynamic_pointer_cast<platform::QtWindow>(store->window());
    EXPECT_NE(window, nullptr);
    return *window->widget();
  }

  std::shared_ptr<platform::QtMainQueue> mainQueue = std::make_shared<platform::QtMainQueue>();
  sim::MemoryUserDefaults defaults;
  platform::QtApplication application{*qApp};
  std::shared_ptr<MainWindowStore> store = MainWindowStore::make(application, *mainQueue, defaults);
};

TEST_F(WaylandSmokeTest, TheFirstWindowMapsAtItsSizeAndKeepsIt) {
  QWidget& window = openWindow();
  ResizeLog log(window);
  ASSERT_TRUE(waitFor([&] { return window.windowHandle()->isExposed(); }))
      << "the compositor never mapped the window";
  EXPECT_EQ(window.size(), QSize(900, 760));
  // The default size used to come 100 ms after the window was shown.
  runFor(400);
  EXPECT_EQ(window.size(), QSize(900, 760));
  for (const QSize& size : log.sizes) EXPECT_EQ(size, QSize(900, 760)) << "a late resize";
  EXPECT_EQ(defaults.stringValue(MainWindowStore::windowSizeKey), "{900, 760}");
}

// A tiling compositor centres a window with a maximum size in its larger tile, and
// its popups then open as fragments: here the window has none, and keeps its minimum.
TEST_F(WaylandSmokeTest, TheWindowHasNoMaximumSizeAndKeepsItsMinimum) {
  QWidget& window = openWindow();
  ASSERT_TRUE(waitFor([&] { return window.windowHandle()->isExposed(); }));
  const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  EXPECT_EQ(window.maximumSize(), unbounded);
  EXPECT_EQ(window.windowHandle()->maximumSize(), unbounded);
  EXPECT_EQ(window.minimumSize(), QSize(760, 600));
  EXPECT_EQ(window.windowHandle()->minimumSize(), QSize(760, 600));
}

TEST_F(WaylandSmokeTest, ASecondLaunchsTokenReachesTheHiddenWindowOnceItIsMapped) {
  platform::SingleInstance running(QStringLiteral("clikora-smoke-instance"));
  ASSERT_EQ(running.claim({}), platform::SingleInstance::Role::primary)
      << running.errorText().toStdString() << " " << running.lockPath().toStdString();
  std::optional<platform::LaunchActivation> heard;
  running.setActivationHandler([&](const platform::LaunchActivation& launch) {
    heard = launch;
    platform::adoptLaunchActivation(launch);
    store->showWindow();
  });
  QWidget& window = openWindow();
  ASSERT_TRUE(waitFor([&] { return window.windowHandle()->isExposed(); }));
  window.close();
  ASSERT_TRUE(waitFor([&] { return !window.isVisible(); }));

  platform::SingleInstance second(QStringLiteral("clikora-smoke-instance"));
  ASSERT_EQ(second.claim({"smoke-token-1", {}}), platform::SingleInstance::Role::secondary);
  ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
  EXPECT_EQ(heard->xdgActivationToken, "smoke-token-1");
  ASSERT_TRUE(waitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
  // Presented to the compositor (spent by Qt where the compositor speaks
  // xdg-activation, dropped where it does not): never left for a later activation.
  EXPECT_TRUE(waitFor([] { return !qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"); }));
  EXPECT_EQ(window.size(), QSize(900, 760));
}

TEST_F(WaylandSmokeTest, TheProgramRunsThereAndASecondLaunchAsksItToShowItsWindow) {
  std::vector<std::string> environment = folders->environment();
  environment.front() = "QT_QPA_PLATFORM=wayland";
  environment.push_back(std::string("WAYLAND_DISPLAY=") + kSocketName);
  ChildProcess program({CLIKORA_EXECUTABLE, "--simulate"}, environment, {"DISPLAY"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitForOutput("Clikora is running on the simulated platform", kProgramLimit))
      << program.output();

  environment.push_back("XDG_ACTIVATION_TOKEN=smoke-token-2");
  ChildProcess second({CLIKORA_EXECUTABLE, "--simulate"}, environment, {"DISPLAY"});
  const auto secondStatus = second.waitForExit(kProgramLimit);
  ASSERT_TRUE(secondStatus);
  EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 0) << second.output();
  EXPECT_NE(second.output().find("asked it to show its window"), std::string::npos)
      << second.output();
  EXPECT_TRUE(program.isAlive());

  program.signal(SIGTERM);
  const auto status = program.waitForExit(kProgramLimit);
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.output();
  // With no tray host, Qt's X11-only tray code is never reached on Wayland.
  EXPECT_EQ(program.output().find("No such signal"), std::string::npos) << program.output();
}

}  // namespace
}  // namespace clikora::testing

int main(int argc, char** argv) {
  using namespace clikora::testing;
  ::testing::InitGoogleTest(&argc, argv);
  folders.emplace(std::filesystem::temp_directory_path() /
                  ("clikora-wayland-smoke-" + std::to_string(::getpid())));
  const std::string runtime = (folders->root() / "runtime").string();
  std::optional<ChildProcess> weston;
  if (std::string(CLIKORA_WESTON).empty()) {
    unavailable = "weston is not installed";
  } else {
    // Its log goes to a file: nothing reads its output while the tests run.
    const auto log = folders->root() / "weston.log";
    weston.emplace(std::vector<std::string>{CLIKORA_WESTON, "--backend=headless-backend.so",
                                            std::string("--socket=") + kSocketName, "--idle-time=0",
                                            "--no-config", "--log=" + log.string()},
                   std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime});
    const auto socket = folders->root() / "runtime" / kSocketName;
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(socket) && weston->isAlive() && clock.elapsed() < 10000)
      ::usleep(10000);
    if (!std::filesystem::exists(socket) || !weston->isAlive())
      unavailable = "weston could not start: " + weston->output() + readFile(log);
  }
  if (!unavailable.empty()) {
    // Nothing to show a window on: the tests skip with the reason.
    return RUN_ALL_TESTS();
  }
  qputenv("XDG_RUNTIME_DIR", runtime.c_str());
  qputenv("WAYLAND_DISPLAY", kSocketName);
  qputenv("QT_QPA_PLATFORM", "wayland;offscreen");
  qunsetenv("DISPLAY");
  qunsetenv("XDG_ACTIVATION_TOKEN");
  int status = 0;
  {
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
      unavailable = "Qt's wayland platform is not installed (qt6-wayland)";
    status = RUN_ALL_TESTS();
  }
  weston.reset();
  folders.reset();
  return status;
}

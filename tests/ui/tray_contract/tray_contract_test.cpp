// The status item as a StatusNotifier host sees it. The test starts a private
// D-Bus session before the application, plays the host with a small
// StatusNotifierWatcher of its own on its own connection, and talks to the item
// and its exported menu (dbusmenu) as a panel would. Qt's D-Bus tray comes with
// its X11 platform, so this runs under Xvfb (`xvfb-run`), without any tray.
//
// A watcher runs before its host registers (a panel's watcher starts first, at
// login too), and Qt keeps its first answer about a D-Bus tray for the life of
// the process; so each late-host sequence runs in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMenu>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/menu_bar_fixture.hpp"
#include "platform/qt/qt_theme.hpp"
#include "settings/settings_store.hpp"
#include "support/qt_test_support.hpp"
#include "ui/menubar/qt_status_item.hpp"

namespace clikora::testing {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

QString& busAddress() {
  static QString address;
  return address;
}

}  // namespace

// The host's side: a StatusNotifierWatcher that records the items registering
// with it, and the item's signals it hears. It starts with or without a host
// registered, and a host may register later, announced as a watcher does. It lives in a thread of
// its own, as a host lives in a process of its own: Qt asks it questions and waits for the answer.
class TestWatcher final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  TestWatcher()
      : connection_(QDBusConnection::connectToBus(busAddress(), QStringLiteral("test-host"))) {}

  // Registration makes helper objects that belong to the watcher's thread: it runs there.
  bool start(bool withHost = true) {
    hostRegistered_ = withHost;
    bool started = false;
    inOwnThread([&] {
      started = connection_.registerObject(
                    QStringLiteral("/StatusNotifierWatcher"), this,
                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                connection_.registerService(kWatcherService);
    });
    return started;
  }
  // A watcher that goes away forgets its items.
  void stop() {
    inOwnThread([&] {
      connection_.unregisterService(kWatcherService);
      connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    });
    const std::lock_guard lock(mutex_);
    items_.clear();
  }
  void registerHost() {
    hostRegistered_ = true;
    inOwnThread([&] {
      connection_.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                  kWatcherService,
                                                  QStringLiteral("StatusNotifierHostRegistered")));
    });
  }
  void inOwnThread(const std::function<void()>& work) {
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
  }

  [[nodiscard]] QStringList registeredItems() const {
    const std::lock_guard lock(mutex_);
    return items_;
  }
  [[nodiscard]] bool isHostRegistered() const {
    ++hostQuestions;
    return hostRegistered_;
  }
  [[nodiscard]] static int protocolVersion() { return 0; }
  [[nodiscard]] QDBusConnection& connection() { return connection_; }

  // Calls `method` of the registered item's object at `path`, as the host does.
  QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(registeredItems().value(0), path, interface, method);
    message.setArguments(arguments);
    // The item answers from this very thread: wait with the event loop running.
    return connection_.call(message, QDBus::BlockWithGui, 5000);
  }
  QVariant itemProperty(const QString& name) {
    const QDBusMessage reply = call(QStringLiteral("/StatusNotifierItem"),
                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kItemInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
  }
  void listenToItem() {
    const QString item = registeredItems().value(0);
    inOwnThread([&] {
      connection_.connect(item, QStringLiteral("/StatusNotifierItem"), kItemInterface,
                          QStringLiteral("NewIcon"), this, SLOT(newIcon()));
      // The bus takes the subscription in order: once a later call has its answer,
      // no NewIcon is missed.
      connection_.interface()->isServiceRegistered(item);
    });
  }

  std::atomic<int> newIcons = 0;
  // How often a client asked whether a host is registered.
  mutable std::atomic<int> hostQuestions = 0;

 public Q_SLOTS:
  void RegisterStatusNotifierItem(const QString& service) {
    const std::lock_guard lock(mutex_);
    items_.append(service);
  }
  void RegisterStatusNotifierHost(const QString& /*service*/) {}
  void newIcon() { ++newIcons; }

 private:
  QDBusConnection connection_;
  std::atomic<bool> hostRegistered_ = true;
  mutable std::mutex mutex_;
  QStringList items_;
};

namespace {

// One entry of the exported menu, as GetLayout hands it over.
struct LayoutItem {
  int id = 0;
  QVariantMap properties;
  std::vector<LayoutItem> children;

  [[nodiscard]] QString label() const {
    return properties.value(QStringLiteral("label")).toString();
  }
  [[nodiscard]] const LayoutItem* find(const QString& text) const {
    if (label() == text) return this;
    for (const LayoutItem& child : children)
      if (const LayoutItem* found = child.find(text)) return found;
    return nullptr;
  }
  void forEach(const std::function<void(const LayoutItem&)>& visit) const {
    visit(*this);
    for (const LayoutItem& child : children) child.forEach(visit);
  }
};

LayoutItem parseLayout(const QDBusArgument& argument) {
  LayoutItem item;
  argument.beginStructure();
  argument >> item.id >> item.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    item.children.push_back(parseLayout(qvariant_cast<QDBusArgument>(child.variant())));
  }
  argument.endArray();
  argument.endStructure();
  return item;
}

// The images of an IconPixmap value: a(iiay), ARGB32 in network byte order.
std::vector<QImage> parsePixmaps(const QVariant& value) {
  std::vector<QImage> images;
  const auto argument = qvariant_cast<QDBusArgument>(value);
  argument.beginArray();
  while (!argument.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray data;
    argument.beginStructure();
    argument >> width >> height >> data;
    argument.endStructure();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int index = 0; index < width * height && (index + 1) * 4 <= data.size(); ++index)
      image.setPixel(index % width, index / width,
                     qFromBigEndian<quint32>(data.constData() + static_cast<qsizetype>(index) * 4));
    images.push_back(image);
  }
  argument.endArray();
  return images;
}

// Of the icon's visible pixels (at least half opaque), the share that stands
// out from the panel by 3:1 or more once drawn on it.
double legibleShare(const QImage& icon, const QColor& panel) {
  int visible = 0;
  int legible = 0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QColor pixel = QColor::fromRgba(icon.pixel(x, y));
      if (pixel.alphaF() < 0.5) continue;
      ++visible;
      if (platform::contrastRatio(pixel, panel) >= 3.0) ++legible;
    }
  }
  return visible == 0 ? 0.0 : static_cast<double>(legible) / visible;
}

// The real status-bar manager over the real central model, its item a real
// QtStatusItem on the private session, with the test's watcher playing the host.
class TrayContract : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setPalette(platform::appearancePalette(platform::Appearance::light));
    world.makeStatusItem = [] { return std::make_unique<ui::QtStatusItem>(); };
    watcherObject->moveToThread(&hostThread);
    hostThread.start();
  }
  void TearDown() override {
    world.manager.reset();
    watcher.stop();
    settle();
    hostThread.quit();
    hostThread.wait();
  }

  void start(const std::vector<MenuMouse>& mice = {}) {
    world.start(mice);
    settle();
  }
  // Runs the virtual main queue and Qt's events until both are quiet.
  void settle() {
    for (int round = 0; round < 4; ++round) {
      world.run();
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  ui::QtStatusItem& item() {
    auto* shown = dynamic_cast<ui::QtStatusItem*>(world.manager->statusItem());
    EXPECT_NE(shown, nullptr);
    return *shown;
  }
  bool registered() {
    return waitFor([&] { return !watcher.registeredItems().isEmpty(); });
  }

  LayoutItem layout() {
    const QDBusMessage reply = watcher.call(QStringLiteral("/MenuBar"), kMenuInterface,
                                            QStringLiteral("GetLayout"), {0, -1, QStringList()});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().size() < 2) return {};
    return parseLayout(qvariant_cast<QDBusArgument>(reply.arguments().at(1)));
  }
  void menuEvent(int id, const QString& event) {
    watcher.call(QStringLiteral("/MenuBar"), kMenuInterface, QStringLiteral("Event"),
                 {id, event, QVariant::fromValue(QDBusVariant(0)), 0U});
    settle();
  }

  MenuBarWorld world;
  QThread hostThread;
  std::unique_ptr<TestWatcher> watcherObject = std::make_unique<TestWatcher>();
  TestWatcher& watcher = *watcherObject;
};

TEST_F(TrayContract, TheItemRegistersWithAWatcherThatRunsAlready) {
  ASSERT_TRUE(watcher.start());
  start();
  ASSERT_TRUE(registered()) << "the item never registered";
  EXPECT_TRUE(item().isShownByHost());
  EXPECT_EQ(watcher.itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
            QStringLiteral("/MenuBar"));
  EXPECT_FALSE(layout().children.empty());
}

TEST_F(TrayContract, TheItemRegistersWhenTheWatcherAppearsAfterTheProgram) {
  start();
  EXPECT_FALSE(item().isShownByHost()) << "no tray of either kind runs yet";
  QMenu* menu = item().qmenu();
  ASSERT_TRUE(watcher.start());
  ASSERT_TRUE(registered()) << "the item never moved to the late watcher";
  EXPECT_TRUE(item().isShownByHost());
  EXPECT_EQ(item().qmenu(), menu);
  EXPECT_NE(layout().find(QStringLiteral("Smooth Scroll")), nullptr);
}

TEST_F(TrayContract, TheIconStandsOutFromLightAndDarkPanelsInBothThemes) {
  ASSERT_TRUE(watcher.start());
  start();
  ASSERT_TRUE(registered());
  watcher.listenToItem();
  const QColor lightPanels[] = {QColor(Qt::white), QColor(0xF6, 0xF5, 0xF4)};
  const QColor darkPanels[] = {QColor(Qt::black), QColor(0x31, 0x36, 0x3B)};
  for (const auto theme : {platform::Appearance::dark, platform::Appearance::light}) {
    SCOPED_TRACE(theme == platform::Appearance::dark ? "dark theme" : "light theme");
    const int before = watcher.newIcons;
    QApplication::setPalette(platform::appearancePalette(theme));
    EXPECT_TRUE(waitFor([&] { return watcher.newIcons > before; })) << "no NewIcon";
    const std::vector<QImage> images =
        parsePixmaps(watcher.itemProperty(QStringLiteral("IconPixmap")));
    ASSERT_FALSE(images.empty());
    for (const QImage& image : images) {
      SCOPED_TRACE(std::to_string(image.width()) + " px");
      for (const QColor& panel : lightPanels) EXPECT_GE(legibleShare(image, panel), 0.3);
      for (const QColor& panel : darkPanels) EXPECT_GE(legibleShare(image, panel), 0.3);
    }
  }
  // The features' state changes the icon too, at once.
  const int before = watcher.newIcons;
  const bool wasActive = *world.state->isActivated && *world.state->accessibilityGranted;
  ASSERT_FALSE(wasActive);
  world.state->smoothScrollEnabled = true;  // a feature to run
  world.state->isActivated = true;
  settle();
  ASSERT_NE(*world.state->isActivated && *world.state->accessibilityGranted, wasActive);
  settle();
  EXPECT_TRUE(waitFor([&] { return watcher.newIcons > before; }));
}

TEST_F(TrayContract, ActivateOpensTheMenu) {
  ASSERT_TRUE(watcher.start());
  start();
  ASSERT_TRUE(registered());
  EXPECT_FALSE(watcher.itemProperty(QStringLiteral("ItemIsMenu")).toBool());
  watcher.call(QStringLiteral("/StatusNotifierItem"), kItemInterface, QStringLiteral("Activate"),
               {10, 10});
  // On X11 the menu opens at the pointer; elsewhere the window would come forward.
  EXPECT_TRUE(waitFor([&] { return item().qmenu()->isVisible(); }));
  EXPECT_TRUE(world.application.activations().empty());
  item().qmenu()->hide();
  settle();
}

TEST_F(TrayContract, ASwitchStillReachesTheAppAfterTheWindowChangedTheMenu) {
  ASSERT_TRUE(watcher.start());
  start();
  ASSERT_TRUE(registered());
  const LayoutItem* zoom = nullptr;
  LayoutItem before = layout();
  zoom = before.find(QStringLiteral("Zoom with Wheel"));
  ASSERT_NE(zoom, nullptr);
  const int zoomID = zoom->id;

  world.state->smoothScrollEnabled = true;  // as the window would
  settle();
  const LayoutItem after = layout();
  ASSERT_NE(after.find(QStringLiteral("Smooth Scroll")), nullptr);
  EXPECT_EQ(after.find(QStringLiteral("Smooth Scroll"))
                ->properties.value(QStringLiteral("toggle-state"))
                .toInt(),
            1);
  ASSERT_NE(after.find(QStringLiteral("Zoom with Wheel")), nullptr);
  EXPECT_EQ(after.find(QStringLiteral("Zoom with Wheel"))->id, zoomID) << "the id stays valid";

  menuEvent(zoomID, QStringLiteral("clicked"));
  EXPECT_TRUE(*world.state->cmdScrollZoomEnabled) << "the click reached the app";
}

TEST_F(TrayContract, AProfileAddedInTheWindowShowsWithoutAClosedEvent) {
  ASSERT_TRUE(watcher.start());
  start();
  ASSERT_TRUE(registered());
  // The host says the menu opened and never that it closed.
  watcher.call(QStringLiteral("/MenuBar"), kMenuInterface, QStringLiteral("AboutToShow"), {0});
  menuEvent(0, QStringLiteral("opened"));
  EXPECT_TRUE(world.manager->isMenuOpen());

  world.state->renameMouseProfile(world.state->addMouseProfile(), "Games");
  settle();
  const LayoutItem menu = layout();
  const LayoutItem* profile = menu.find(QStringLiteral("Profile"));
  ASSERT_NE(profile, nullptr);
  EXPECT_NE(profile->find(QStringLiteral("Games")), nullptr);
}

TEST_F(TrayContract, RowsReadPlainlyAndProfilesAreOneGroup) {
  ASSERT_TRUE(watcher.start());
  MouseProfile office{Uuid::random(), "Office", std::nullopt, MouseProfileSettings::defaults()};
  MouseProfile games{Uuid::random(), "Games", "brand_razer", MouseProfileSettings::defaults()};
  ASSERT_TRUE(SettingsStore::storeMouseProfiles(world.devices.defaults, {office, games}));
  world.devices.defaults.setString("activeMouseProfileID", games.id.toString());
  const std::string longName = "The Wireless Gaming Mouse With A Very Long Name Indeed Pro";
  start({{longName, MenuBarDeviceDisplayMode::menu, {}, readout(101, 1600, 1000)}});
  ASSERT_TRUE(registered());
  const LayoutItem menu = layout();
  ASSERT_FALSE(menu.children.empty());

  const LayoutItem& row = menu.children.front();
  EXPECT_TRUE(row.properties.value(QStringLiteral("enabled"), true).toBool());
  const QString dash = QStringLiteral(" \u2014 ");
  const QString shownName = row.label().section(dash, 0, 0);
  const QString readouts = row.label().section(dash, 1);
  EXPECT_TRUE(shownName.startsWith(QStringLiteral("The W")) &&
              shownName.endsWith(QStringLiteral("Pro")) && shownName.contains(QChar(0x2026)))
      << "the long name is cut in its middle: " << shownName.toStdString();
  EXPECT_TRUE(readouts.startsWith(QStringLiteral("Battery: Not reported"))) << "101% is no charge";
  EXPECT_FALSE(readouts.contains(QChar(0x2026)))
      << "no read-out is cut: " << readouts.toStdString();
  EXPECT_TRUE(readouts.endsWith(QStringLiteral(" Hz")) ||
              readouts.endsWith(QStringLiteral("Polling rate: Not reported")))
      << readouts.toStdString();
  const QFontMetrics metrics(item().qmenu()->font());
  EXPECT_LE(metrics.horizontalAdvance(shownName), ui::QtStatusItem::deviceNameWidth);
  // Only whole read-outs may widen the menu past a row's bound, never the name.
  EXPECT_LE(item().qmenu()->sizeHint().width(),
            120 + std::max(ui::QtStatusItem::deviceRowWidth,
                           ui::QtStatusItem::minimumDeviceNameWidth +
                               metrics.horizontalAdvance(dash + readouts)))
      << "the row keeps the menu narrow";

  const LayoutItem* profile = menu.find(QStringLiteral("Profile"));
  ASSERT_NE(profile, nullptr);
  ASSERT_EQ(profile->children.size(), 2U);
  int checked = 0;
  for (const LayoutItem& choice : profile->children) {
    EXPECT_EQ(choice.properties.value(QStringLiteral("toggle-type")).toString(),
              QStringLiteral("radio"))
        << choice.label().toStdString();
    checked += choice.properties.value(QStringLiteral("toggle-state")).toInt();
  }
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(profile->children[1].properties.value(QStringLiteral("toggle-state")).toInt(), 1);

  menu.forEach([](const LayoutItem& entry) {
    EXPECT_FALSE(entry.properties.contains(QStringLiteral("shortcut")))
        << entry.label().toStdString();
  });
}

// The late-host sequences: each step a thing the panel or the program does, in
// order; each sequence ends with the item registered and its menu answering.
enum class Step {
  watcherWithoutHost,  // the watcher appears; no host has registered with it yet
  watcherWithHost,
  watcherLeaves,
  hostRegisters,
  program,         // the program starts
  fiftyMs,         // 50 ms of the program running on
  programHeardNo,  // the program has asked the watcher and been told no host runs
  shownByHost,     // the item is registered and counts as shown
  notShownByHost,  // the item counts as not shown, so closing the window says so
};

struct LateHost {
  const char* name;
  std::vector<Step> steps;
};

class TrayContractLateHost : public TrayContract, public ::testing::WithParamInterface<LateHost> {
 protected:
  void runFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) settle();
  }
  void perform(Step step) {
    switch (step) {
      case Step::watcherWithoutHost:
      case Step::watcherWithHost:
        asked = watcher.hostQuestions;
        ASSERT_TRUE(watcher.start(step == Step::watcherWithHost));
        break;
      case Step::watcherLeaves:
        watcher.stop();
        break;
      case Step::hostRegisters:
        watcher.registerHost();
        break;
      case Step::program:
        asked = watcher.hostQuestions;
        start();
        break;
      case Step::fiftyMs:
        runFor(50);
        break;
      case Step::programHeardNo:
        ASSERT_TRUE(waitFor([&] { return watcher.hostQuestions > asked; })) << "never asked";
        settle();
        break;
      case Step::shownByHost:
        ASSERT_TRUE(registered()) << "the item never registered";
        EXPECT_TRUE(waitFor([&] { return item().isShownByHost(); }));
        break;
      case Step::notShownByHost:
        EXPECT_TRUE(waitFor([&] { return !item().isShownByHost(); }));
        break;
    }
  }

  int asked = 0;
};

TEST_P(TrayContractLateHost, TheItemEndsRegisteredWithItsMenuAnswering) {
  const std::vector<Step>& steps = GetParam().steps;
  for (std::size_t index = 0; index < steps.size(); ++index) {
    SCOPED_TRACE("at step " + std::to_string(index + 1) + " of the sequence");
    ASSERT_NO_FATAL_FAILURE(perform(steps[index]));
  }
  perform(Step::shownByHost);
  EXPECT_EQ(watcher.registeredItems().size(), 1);
  EXPECT_NE(layout().find(QStringLiteral("Smooth Scroll")), nullptr);
}

// Each runs in a process of its own (see tests/ui/CMakeLists.txt).
INSTANTIATE_TEST_SUITE_P(
    Sequences, TrayContractLateHost,
    ::testing::Values(LateHost{"HostRegisters50msAfterTheProgram",
                               {Step::watcherWithoutHost, Step::program, Step::fiftyMs,
                                Step::hostRegisters}},
                      // However late: the program has settled on what it was told.
                      LateHost{"HostRegistersLongAfterTheProgram",
                               {Step::watcherWithoutHost, Step::program, Step::programHeardNo,
                                Step::notShownByHost, Step::hostRegisters}},
                      LateHost{"WatcherAndHostAppearAfterTheProgram",
                               {Step::program, Step::notShownByHost, Step::watcherWithoutHost,
                                Step::programHeardNo, Step::notShownByHost, Step::hostRegisters}},
                      LateHost{"HostGoesAwayAndComesBack",
                               {Step::watcherWithHost, Step::program, Step::shownByHost,
                                Step::watcherLeaves, Step::notShownByHost, Step::watcherWithoutHost,
                                Step::programHeardNo, Step::notShownByHost, Step::hostRegisters}}),
    [](const ::testing::TestParamInfo<LateHost>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace clikora::testing

namespace {

// Starts a session bus of the test's own; its address goes into the environment
// before Qt first looks for the session bus.
pid_t startSessionBus() {
  FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
  if (daemon == nullptr) return -1;
  char address[512] = {};
  char pid[64] = {};
  const bool read = std::fgets(address, sizeof address, daemon) != nullptr &&
                    std::fgets(pid, sizeof pid, daemon) != nullptr;
  pclose(daemon);
  if (!read) return -1;
  clikora::testing::busAddress() = QString::fromUtf8(address).trimmed();
  qputenv("DBUS_SESSION_BUS_ADDRESS", clikora::testing::busAddress().toUtf8());
  return static_cast<pid_t>(std::atol(pid));
}

}  // namespace

int main(int argc, char** argv) {
  // X11 unless the caller names a platform (a Wayland compositor, tried by hand).
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  ::testing::InitGoogleTest(&argc, argv);
  const pid_t bus = startSessionBus();
  if (bus <= 0) {
    std::fprintf(stderr, "cannot start a private D-Bus session\n");
    return 1;
  }
  int status = 0;
  {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clikora"));
    status = RUN_ALL_TESTS();
  }
  kill(bus, SIGTERM);
  return status;
}

#include "tray_contract_test.moc"

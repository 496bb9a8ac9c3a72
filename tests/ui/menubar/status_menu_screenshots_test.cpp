// Screenshots of the status item: its icon in both states and its menu as the
// application builds it, written to <build>/screenshots/.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidget>

#include "app/menu_bar_fixture.hpp"
#include "settings/settings_store.hpp"
#include "ui/menubar/qt_status_item.hpp"
#include "ui/menubar/status_icon.hpp"
#include "ui/ui_test_support.hpp"

namespace clikora::testing {
namespace {

// One state of the icon, at four times its size above its name.
QWidget* iconSample(bool active, const QString& caption) {
  auto* sample = new QWidget;
  auto* layout = new QVBoxLayout(sample);
  QImage image =
      ui::StatusIconPainter::image(active, QApplication::palette().color(QPalette::WindowText));
  image.setDevicePixelRatio(1.0);
  auto* picture = new QLabel;
  picture->setPixmap(
      QPixmap::fromImage(image.scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture);
  auto* name = new QLabel(caption);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);
  return sample;
}

TEST(ui_screenshots, StatusIcon) {
  QWidget strip;
  auto* layout = new QHBoxLayout(&strip);
  layout->addWidget(iconSample(true, QStringLiteral("Features on")));
  layout->addWidget(iconSample(false, QStringLiteral("Features off")));
  strip.resize(260, 130);
  strip.show();
  saveScreenshot(strip, "status_icon");
}

TEST(ui_screenshots, StatusMenu) {
  MenuBarWorld world;
  world.makeStatusItem = [] { return std::make_unique<ui::QtStatusItem>(); };
  MouseProfile office{Uuid::random(), "Office", std::nullopt, MouseProfileSettings::defaults()};
  MouseProfile games{Uuid::random(), "Games & Evenings", "brand_razer",
                     MouseProfileSettings::defaults()};
  games.settings.smoothScrollEnabled = true;
  ASSERT_TRUE(SettingsStore::storeMouseProfiles(world.devices.defaults, {office, games}));
  world.devices.defaults.setString("activeMouseProfileID", games.id.toString());
  MouseDriverMetrics away;
  away.isConnected = false;
  world.start({{"MX Master", MenuBarDeviceDisplayMode::menu, {}, readout(57, 1600, 1000)},
               {"Viper",
                MenuBarDeviceDisplayMode::menu,
                {MenuBarDeviceInfoField::pollingRate},
                readout({}, 800, 500)},
               {"Travel Mouse", MenuBarDeviceDisplayMode::menu, {}, away}});
  auto* item = dynamic_cast<ui::QtStatusItem*>(world.manager->statusItem());
  ASSERT_NE(item, nullptr);
  QMenu* menu = item->qmenu();
  // Opening the menu starts the rows' live reads; their values fill the open menu.
  menu->popup(QPoint(0, 0));
  world.run();
  processEvents();
  menu->hide();
  world.run();
  menu = item->qmenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions()[0]->text(),
            QStringLiteral("MX Master \u2014 57% \u00B7 1600 DPI \u00B7 1000 Hz"));
  menu->resize(menu->sizeHint());
  saveScreenshot(*menu, "status_menu");

  QMenu* profiles = menu->actions()[4]->menu<QMenu*>();
  ASSERT_NE(profiles, nullptr);
  profiles->resize(profiles->sizeHint());
  saveScreenshot(*profiles, "status_menu_profiles");
}

}  // namespace
}  // namespace clikora::testing

// Screenshots of the status item: its icon in both states and its menu as the
// application builds it, written to <build>/screenshots/.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "app/menu_bar_fixture.hpp"
#include "platform/qt/qt_theme.hpp"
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

// A panel of the given colour with the tray icon at its usual 22 pixels, the same
// icon four times larger, and the installed one-colour icon as a recolouring
// host draws it in the panel's text colour.
QWidget* panelSample(const QIcon& icon, bool active, const QColor& panel, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setAutoFillBackground(true);
  QPalette colours = bar->palette();
  colours.setColor(QPalette::Window, panel);
  bar->setPalette(colours);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(8, 5, 8, 5);
  auto* small = new QLabel;
  small->setPixmap(icon.pixmap(QSize(22, 22)));
  auto* large = new QLabel;
  large->setPixmap(icon.pixmap(QSize(88, 88)));
  const QString file = QStringLiteral(CLIKORA_RESOURCE_DIR "/linux/icons/") +
                       ui::StatusIconPainter::symbolicIconName(active) + QStringLiteral(".svg");
  QImage symbolic(88, 88, QImage::Format_ARGB32_Premultiplied);
  symbolic.fill(Qt::transparent);
  {
    QPainter painter(&symbolic);
    QSvgRenderer(file).render(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(symbolic.rect(), panel.lightness() < 128 ? Qt::white : Qt::black);
  }
  auto* recoloured = new QLabel;
  recoloured->setPixmap(QPixmap::fromImage(symbolic));
  layout->addWidget(small);
  layout->addWidget(large);
  layout->addWidget(recoloured);
  layout->addStretch();
  return bar;
}

// The tray as a user meets it, in either app theme on a light and a dark panel:
// the icon in both states and, under them, the menu as the program draws it when
// it opens it itself (X11).
TEST(ui_screenshots, StatusTrayOnPanels) {
  const QColor panels[] = {QColor(0xF6, 0xF5, 0xF4), QColor(0x1E, 0x1E, 0x1E)};
  for (const auto theme : {platform::Appearance::light, platform::Appearance::dark}) {
    QApplication::setPalette(platform::appearancePalette(theme));
    MenuBarWorld world;
    world.makeStatusItem = [] { return std::make_unique<ui::QtStatusItem>(); };
    world.start({{"MX Master 3S for Business and Creative Work",
                  MenuBarDeviceDisplayMode::menu,
                  {},
                  readout(57, 1600, 1000)}});
    processEvents();
    auto* item = dynamic_cast<ui::QtStatusItem*>(world.manager->statusItem());
    ASSERT_NE(item, nullptr);
    for (const QColor& panel : panels) {
      QWidget sheet;
      auto* layout = new QVBoxLayout(&sheet);
      for (const bool active : {true, false}) {
        item->setIcon(platform::StatusIcon{active});
        layout->addWidget(panelSample(item->currentIcon(), active, panel, &sheet));
      }
      QMenu* menu = item->qmenu();
      menu->resize(menu->sizeHint());
      // The long name gives way; only whole read-outs may widen the menu.
      const QFontMetrics metrics(menu->font());
      const QString row = menu->actions()[0]->text();
      const QString readouts = row.mid(row.indexOf(QStringLiteral(" \u2014 ")));
      EXPECT_LE(menu->width(), 60 + std::max(ui::QtStatusItem::deviceRowWidth,
                                             ui::QtStatusItem::minimumDeviceNameWidth +
                                                 metrics.horizontalAdvance(readouts)))
          << "the device row keeps the menu narrow";
      auto* picture = new QLabel;
      picture->setPixmap(menu->grab());
      layout->addWidget(picture);
      sheet.resize(sheet.sizeHint());
      sheet.show();
      const bool darkApp = theme == platform::Appearance::dark;
      saveScreenshot(sheet, std::string("status_tray_") + (darkApp ? "dark" : "light") + "_app_" +
                                (panel.lightness() < 128 ? "dark" : "light") + "_panel");
    }
  }
  QApplication::setPalette(platform::appearancePalette(platform::Appearance::light));
}

}  // namespace
}  // namespace clikora::testing

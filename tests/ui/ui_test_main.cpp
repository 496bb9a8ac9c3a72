// The runner of the view tests: one QApplication, offscreen unless a platform is
// named, with a fixed style, font, palette, locale and time zone so that layouts
// and screenshots are the same on every machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_theme.hpp"
#include "support/qt_test_support.hpp"

int main(int argc, char** argv) {
  clikora::testing::useTestEnvironment();
  ::testing::InitGoogleMock(&argc, argv);

  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication application(argc, argv);
  clikora::testing::useFixedFontAndLocale();
  QApplication::setPalette(
      clikora::platform::appearancePalette(clikora::platform::Appearance::light));
  return RUN_ALL_TESTS();
}

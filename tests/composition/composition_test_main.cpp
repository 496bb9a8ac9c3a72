// The runner of the end-to-end tests: one QApplication, offscreen unless a
// platform is named, made as the program makes it, with a fixed font, locale and
// time zone so that screenshots are the same on every machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "support/qt_test_support.hpp"

int main(int argc, char** argv) {
  clikora::testing::useTestEnvironment();
  ::testing::InitGoogleMock(&argc, argv);

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Clikora"));
  QApplication::setQuitOnLastWindowClosed(false);
  clikora::testing::useFixedFontAndLocale();
  return RUN_ALL_TESTS();
}

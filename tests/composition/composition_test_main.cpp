// The runner of the end-to-end tests: one QApplication, offscreen unless a
// platform is named, made as the program makes it, with a fixed font, locale and
// time zone so that screenshots are the same on every machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <cstdlib>
#include <ctime>

// Sanitized builds: memory the desktop's system libraries keep until exit is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\n";
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "UTC");
  tzset();
  ::testing::InitGoogleMock(&argc, argv);

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Clikora"));
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  return RUN_ALL_TESTS();
}

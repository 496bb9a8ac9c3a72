/*
 * Prepares a process for Qt widget tests. It sets the environment before the application exists
 * and the font and locale after it, and it offers a polling wait that keeps delivering events.
 */
#include "support/qt_test_support.hpp"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFont>
#include <QLocale>
#include <QThread>
#include <ctime>

// Sanitized builds: memory the desktop's system libraries keep until exit is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libxcb\n"
         "leak:libX11\nleak:libwayland-client\nleak:libQt6WaylandClient\n";
}

namespace clikora::testing {

void useTestEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "UTC");
  // tzset makes the C library reread the changed TZ.
  tzset();
}

void useFixedFontAndLocale() {
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

bool waitFor(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    // Events run for up to 20 ms per round, with a short sleep between rounds. done is checked
    // before every round, so a condition that is already true returns at once.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace clikora::testing

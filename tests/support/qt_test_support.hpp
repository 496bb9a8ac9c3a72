#pragma once

#include <functional>

// What every test runner with a QApplication shares: the sanitizer's leave for
// the desktop libraries (defined once in qt_test_support.cpp), the fixed
// surroundings that make layouts and screenshots the same on every machine, and
// a bounded wait that keeps Qt's events flowing.
namespace clikora::testing {

// Before the QApplication: offscreen unless a platform is named, times in UTC.
void useTestEnvironment();

// After the QApplication: one font and one locale on every machine.
void useFixedFontAndLocale();

// Runs Qt's events until `done`, for at most `limitMs` of wall time: the other
// side (a bus daemon, a tray host, a compositor) is a process of its own.
bool waitFor(const std::function<bool()>& done, int limitMs = 10000);

}  // namespace clikora::testing

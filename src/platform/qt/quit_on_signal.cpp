/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the Qt event loop through a pipe: the handler
 * writes one byte, and a socket notifier on the read end drains it and calls quit on the
 * application's thread.
 */
#include "platform/qt/quit_on_signal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace clikora::platform {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int /*number*/) {
  const char byte = 1;
  // Only async-signal-safe work here: one byte into the pipe.
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

bool installQuitOnSignals() {
  // A second call returns true without installing anything again.
  if (signalPipe[0] >= 0) return true;
  // Non-blocking ends keep the handler's write and the drain loop from stalling.
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier =
      new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buffer[16];
    while (::read(signalPipe[0], buffer, sizeof(buffer)) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
  return true;
}

}  // namespace clikora::platform

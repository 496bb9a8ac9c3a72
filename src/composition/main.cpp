// The program's entry point: it reads the arguments, keeps one instance per user
// session, has the composition root assemble the run (the real Linux services,
// or the simulated ones with --simulate) and runs the Qt event loop.
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "composition/app_composition.hpp"
#include "platform/qt/quit_on_signal.hpp"
#include "platform/qt/single_instance.hpp"

namespace clikora {
namespace {

void printUsage() {
  std::cout << "Usage: clikora [--simulate]\n"
               "  --simulate  run against simulated system services (no input devices,\n"
               "              login item or settings file are touched)\n";
}

}  // namespace
}  // namespace clikora

// Sanitized builds: memory the desktop's system libraries keep until exit is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libwayland-client\n";
}

int main(int argc, char** argv) {
  using namespace clikora;
  bool simulate = false;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--simulate") == 0) {
      simulate = true;
    } else if (std::strcmp(argv[index], "--help") == 0 || std::strcmp(argv[index], "-h") == 0) {
      printUsage();
      return 0;
    } else {
      std::cerr << "clikora: unknown argument " << argv[index] << "\n";
      printUsage();
      return 2;
    }
  }

  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::cerr << "clikora: no display to show the window on; set DISPLAY or WAYLAND_DISPLAY, "
                 "or QT_QPA_PLATFORM=offscreen to run without one\n";
    return 1;
  }

  QApplication qtApplication(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Clikora"));
  // Closing the window leaves the program running with its status item.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::SingleInstance instance(simulate ? QStringLiteral("clikora-simulate")
                                             : QStringLiteral("clikora"));
  switch (instance.claim()) {
    case platform::SingleInstance::Role::primary:
      break;
    case platform::SingleInstance::Role::secondary:
      // Whether the window comes forward is the desktop's decision, not seen from here.
      std::cout << "Clikora is already running; asked it to show its window.\n";
      return 0;
    case platform::SingleInstance::Role::failed:
      std::cerr << "clikora: cannot start: " << instance.errorText().toStdString() << "\n";
      return 1;
  }
  platform::installQuitOnSignals();

  AppComposition composition(qtApplication, simulate ? AppComposition::Platform::simulated
                                                     : AppComposition::Platform::linuxDesktop);
  if (const auto& mice = composition.simulatedMice())
    for (const auto& line : mice->description()) std::cout << "Simulated mouse: " << line << "\n";
  composition.launch();
  platform::QtApplication& application = composition.application();
  instance.setActivationHandler([&application](const platform::LaunchActivation& launch) {
    platform::adoptLaunchActivation(launch);
    application.reopen();
  });

  std::cout << "Clikora is running" << (simulate ? " on the simulated platform" : "") << ".\n"
            << std::flush;
  const int status = QApplication::exec();
  composition.shutDown();
  return status;
}

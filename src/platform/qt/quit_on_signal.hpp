#pragma once

namespace clikora::platform {

// Makes SIGTERM, SIGINT and SIGHUP end the Qt event loop cleanly, as a quit from
// the menu would, instead of killing the process. Call once, after the
// application object exists.
bool installQuitOnSignals();

}  // namespace clikora::platform

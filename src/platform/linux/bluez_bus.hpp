#pragma once

#include <systemd/sd-bus.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/bluez_objects.hpp"

namespace clikora::platform::bluez {

// Which message bus BlueZ is reached on: the system bus, or (for tests against
// a stand-in) the session bus.
enum class BusKind { system, session };

// One connection to a message bus, served by a thread of its own that waits on
// the bus (and on work handed to it) and dispatches its messages. sd-bus
// connections are not thread-safe: everything that touches the bus runs as work
// on this thread. Handlers run there too.
class BusThread {
 public:
  using Work = std::function<void(sd_bus* bus)>;
  using ReplyHandler = std::function<void(sd_bus_message* reply, const sd_bus_error* error)>;
  using SignalHandler = std::function<void(sd_bus_message* message)>;

  // Connects and starts the thread; `started` runs first on it with the bus, or
  // with null when the bus could not be reached.
  BusThread(BusKind kind, Work started);
  ~BusThread();
  BusThread(const BusThread&) = delete;
  BusThread& operator=(const BusThread&) = delete;

  // Runs `work` on the bus thread.
  void post(Work work);

  // For work on the bus thread: asynchronous calls and signal matches whose
  // handlers live as long as the bus.
  static void callAsync(sd_bus* bus, sd_bus_message* call, ReplyHandler handler);
  static void matchSignal(sd_bus* bus, const char* interface, const char* member,
                          SignalHandler handler);

 private:
  void run(Work started);

  BusKind kind_;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::deque<Work> work_;
  bool stopping_ = false;
  std::thread thread_;
};

// Reads an a{sa{sv}} (interfaces with their properties); false when malformed.
bool readInterfaces(sd_bus_message* message, Interfaces& interfaces);
// Reads an a{sv} (properties); values of other types are skipped.
bool readProperties(sd_bus_message* message, Properties& properties);
// Reads an as or ao.
bool readTextList(sd_bus_message* message, std::vector<std::string>& list);

}  // namespace clikora::platform::bluez

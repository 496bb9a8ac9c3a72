#pragma once

#include <functional>
#include <memory>

#include "base/clock.hpp"

namespace clikora::platform {

// A frame clock tied to the displays. Once started it calls its output callback
// once per display refresh, on a thread of its own, until it is stopped.
//
// start, stop and isRunning may be called from any thread; stop may also be called
// from inside the output callback, and it never waits for a callback that is
// running, so it may be called while holding a lock that the callback takes.
// Destroying a link waits for a running callback to return; a link must not be
// destroyed from inside its own callback.
class DisplayLink {
 public:
  // Receives the monotonic time of the frame.
  using OutputCallback = std::function<void(Uptime frameTime)>;

  DisplayLink() = default;
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;
  virtual ~DisplayLink() = default;

  // Set once, before the link is first started.
  virtual void setOutputCallback(OutputCallback callback) = 0;
  // Starts the callbacks; true when the link runs afterwards (also when it already
  // ran), false when it cannot be started.
  virtual bool start() = 0;
  // Stops the callbacks; the link can be started again.
  virtual void stop() = 0;
  [[nodiscard]] virtual bool isRunning() const = 0;
};

// Makes display links over every active display.
class DisplayLinkFactory {
 public:
  DisplayLinkFactory() = default;
  DisplayLinkFactory(const DisplayLinkFactory&) = delete;
  DisplayLinkFactory& operator=(const DisplayLinkFactory&) = delete;
  virtual ~DisplayLinkFactory() = default;

  // A stopped link that follows the active displays; none when one cannot be made.
  virtual std::unique_ptr<DisplayLink> createWithActiveDisplays() = 0;
};

}  // namespace clikora::platform

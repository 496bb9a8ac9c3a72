#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "platform/events.hpp"
#include "platform/tap_chain.hpp"

namespace clikora::sim {

// One line of the simulated stream's log: an event that reached the applications,
// or one that was posted, with where it was posted.
struct EventLogEntry {
  enum class Kind {
    delivered,           // reached the applications (after every tap)
    posted,              // posted at `location`
    postedThroughProxy,  // posted by a tap callback through its proxy
    postedToProcess,     // posted straight to process `processID`
  };

  Kind kind = Kind::delivered;
  platform::Event event;
  platform::EventTapLocation location = platform::EventTapLocation::hid;
  std::int32_t processID = 0;
  Uptime at{0};  // the clock's uptime when logged (0 without a clock)
};

// A deterministic event stream for tests: an ordered chain of taps that the test
// feeds with hardware events. Taps are ordered by location (HID, session,
// annotated session) and, within one location, by placement. Every event that
// comes out of the chain is logged as delivered; every posted event is logged at
// once, in order, with where it was posted.
//
// Tap callbacks run on the thread that feeds the chain. Events posted at a
// location (from any thread) are logged at once and enter the chain when the
// feeding thread next runs it: at the end of feed() or on deliverPosted(). An
// event posted through a tap's proxy runs through the taps behind that tap at
// once, so it reaches the applications before the event being handled.
class SimEventSystem final : public platform::EventSystem {
 public:
  explicit SimEventSystem(const Clock* clock = nullptr);
  ~SimEventSystem() override;

  // platform::EventSystem
  [[nodiscard]] platform::EventSupport support() const override;
  std::unique_ptr<platform::EventTap> createTap(const platform::EventTapSpec& spec,
                                                platform::EventTapCallback callback) override;
  std::optional<platform::Event> createEvent() override;
  std::optional<platform::Event> copyEvent(const platform::Event& event) override;
  std::optional<platform::Event> createKeyboardEvent(std::uint16_t virtualKey,
                                                     bool keyDown) override;
  void post(platform::EventTapLocation location, platform::Event event) override;
  void postToProcess(std::int32_t processID, platform::Event event) override;
  [[nodiscard]] platform::EventFlags combinedSessionFlags() const override;

  // Sends a hardware event through the chain and then delivers what was posted
  // meanwhile. Returns what reached the applications (none when it was swallowed).
  std::optional<platform::Event> feed(platform::Event event);
  // Runs the events posted at a location through the chain; returns how many.
  std::size_t deliverPosted();

  // The system turns a tap off (`notice` is event_type::tapDisabledByTimeout or
  // tapDisabledByUserInput): the tap is disabled and its callback gets the notice.
  void disableTap(std::size_t chainIndex, std::uint32_t notice);
  void disableAllTaps(std::uint32_t notice);

  struct TapInfo {
    platform::EventTapSpec spec;
    bool attached = false;
    bool enabled = false;
  };
  // The installed taps in chain order.
  [[nodiscard]] std::vector<TapInfo> taps() const;
  // How many taps were ever created successfully.
  [[nodiscard]] std::size_t tapsCreated() const;

  [[nodiscard]] std::vector<EventLogEntry> log() const;
  [[nodiscard]] std::vector<platform::Event> delivered() const;
  // Events posted at a location, in order.
  [[nodiscard]] std::vector<platform::Event> posted() const;
  void clearLog();

  // Failure knobs: while set, the operation fails.
  void setTapCreationFails(bool fails);
  void setTapCreationFails(platform::EventTapLocation location, bool fails);
  void setRunLoopAttachFails(bool fails);
  void setEventCreationFails(bool fails);
  void setEventCopyFails(bool fails);

  void setCombinedSessionFlags(platform::EventFlags flags);
  // What support() reports; everything by default. Set before the system is used.
  void setSupport(platform::EventSupport support);

 private:
  class LogObserver;

  std::optional<platform::Event> run(const platform::TapChain::Snapshot& chain, std::size_t from,
                                     platform::Event event);
  void append(EventLogEntry entry);
  [[nodiscard]] Uptime now() const;

  const Clock* clock_;
  platform::TapChain chain_;
  mutable std::mutex mutex_;
  platform::EventSupport support_;
  std::vector<EventLogEntry> log_;
  std::deque<std::pair<platform::EventTapLocation, platform::Event>> inbox_;
  std::set<platform::EventTapLocation> failingLocations_;
  bool tapCreationFails_ = false;
  std::atomic<bool> attachFails_{false};
  std::atomic<bool> eventCreationFails_{false};
  std::atomic<bool> eventCopyFails_{false};
  std::atomic<platform::EventFlags> sessionFlags_{0};
};

// The application in front, set by the test. Counts how often it was asked.
class SimFrontmostApplication final : public platform::FrontmostApplication {
 public:
  [[nodiscard]] std::optional<std::string> bundleIdentifier() const override;
  void set(std::optional<std::string> bundleIdentifier);
  [[nodiscard]] std::size_t queryCount() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> identifier_;
  mutable std::size_t queries_ = 0;
};

}  // namespace clikora::sim

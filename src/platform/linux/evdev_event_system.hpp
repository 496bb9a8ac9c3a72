#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/task_queue.hpp"
#include "platform/events.hpp"
#include "platform/linux/evdev_mouse_source.hpp"
#include "platform/linux/uinput_pointer.hpp"
#include "platform/tap_chain.hpp"

namespace clikora::platform {

// The event system on Linux: the mice are read through evdev and what comes out
// of the taps is written to a virtual pointer made through uinput.
//
// One reader thread waits on every device. While an active tap is attached the
// mice are grabbed (each only once the kernel shows none of its buttons held, so
// that no press is left without its release), and their frames go to the virtual
// pointer: a frame whose events no enabled tap selects goes straight out, with no
// hop to the main loop and no allocation; the others run through the taps on the
// main queue, and the reader waits for the outcome at most `callbackBound`. A
// callback that misses it lets the frame pass and turns the taps off with a
// tapDisabledByTimeout notice, so a stalled user interface never freezes the
// pointer. Listen-only taps see the mice without grabbing them.
//
// A mouse another program has grabbed is skipped (logged by name); a node that
// cannot be opened is logged once with its path and the reason. Without uinput
// there is no output and no tap can be made. The modifier state comes from the
// keyboards that can be opened (the opt-in udev rule grants that), read only for
// their modifier keys. Posted events go to the virtual devices directly: taps do
// not see them, and no event can be aimed at one process. Stop releases the
// buttons held on the output, pauses briefly and removes the devices.
class EvdevEventSystem final : public EventSystem {
 public:
  struct Options {
    std::string uinputPath = "/dev/uinput";
    // The longest a frame waits for the tap callbacks on the main queue.
    std::chrono::milliseconds callbackBound{250};
    // The pause between the releases written at stop and the removal of the devices.
    std::chrono::milliseconds releasePause{30};
    bool readKeyboards = true;
  };

  explicit EvdevEventSystem(MainQueue& mainQueue);
  EvdevEventSystem(MainQueue& mainQueue, Options options);
  ~EvdevEventSystem() override;
  EvdevEventSystem(const EvdevEventSystem&) = delete;
  EvdevEventSystem& operator=(const EvdevEventSystem&) = delete;

  // Ends the reader, releases what the output holds, ungrabs and removes the
  // devices; taps see nothing more. Called on the main thread; idempotent.
  void stop();
  // Whether the virtual devices exist; their event nodes' inputN names.
  [[nodiscard]] bool hasOutput() const;
  [[nodiscard]] std::vector<std::string> outputSysnames() const;
  // How many mice are grabbed right now.
  [[nodiscard]] std::size_t grabbedMice() const { return grabbedMice_.load(); }

  // EventSystem
  [[nodiscard]] EventSupport support() const override;
  std::unique_ptr<EventTap> createTap(const EventTapSpec& spec, EventTapCallback callback) override;
  std::optional<Event> createEvent() override;
  std::optional<Event> copyEvent(const Event& event) override;
  std::optional<Event> createKeyboardEvent(std::uint16_t virtualKey, bool keyDown) override;
  void post(EventTapLocation location, Event event) override;
  void postToProcess(std::int32_t processID, Event event) override;
  [[nodiscard]] EventFlags combinedSessionFlags() const override;

 private:
  struct Device;
  struct Hop;

  void openDevice(const InputDeviceInfo& info);
  void closeDevice(int descriptor);
  void run();
  void readDevice(Device& device);
  void handleMouseFrame(Device& device);
  void handleKeyboardFrame(Device& device);
  std::optional<std::vector<evdev::RawEvent>> runTaps(const Device& device,
                                                      std::vector<evdev::FramePart> parts);
  // Hands events to the listen-only taps (and, with `activeTaps`, to all taps) on the
  // main queue, where no decision has any effect: the events have gone out already.
  void showWithoutEffect(std::vector<evdev::FramePart> parts, bool activeTaps);
  void disableTapsAfterTimeout();
  void updateGrabs();
  void forward(Device& device, std::span<const evdev::RawEvent> frame);
  void wake();
  std::shared_ptr<UinputPointer> output() const;

  MainQueue& mainQueue_;
  Options options_;
  TapChain chain_;
  mutable std::mutex outputMutex_;
  std::shared_ptr<UinputPointer> output_;
  std::vector<std::string> outputSysnames_;
  std::unique_ptr<EvdevMouseSource> source_;

  // Touched by the reader thread only, once it runs.
  std::map<int, std::unique_ptr<Device>> devices_;
  evdev::WheelRemainders replacedWheel_;
  std::vector<evdev::RawEvent> frameOut_;

  std::atomic<bool> keyboardsOpened_{false};
  std::atomic<EventFlags> sessionFlags_{0};
  std::atomic<std::size_t> grabbedMice_{0};
  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex hopMutex_;
  std::shared_ptr<Hop> inFlight_;
  std::thread reader_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace clikora::platform

#include "platform/linux/evdev_event_system.hpp"

#include <linux/input.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/log.hpp"

namespace clikora::platform {

namespace type = event_type;
using evdev::ButtonSet;
using evdev::FramePart;
using evdev::RawEvent;

struct EvdevEventSystem::Device {
  std::unique_ptr<EvdevInputDevice> input;
  ButtonSet held = 0;       // as read from the device
  ButtonSet forwarded = 0;  // held on the output on this device's behalf
  EventFlags modifiers = 0;
  bool skipped = false;  // another program holds its grab
  std::vector<RawEvent> frame;
};

namespace {

// What came out of the taps: a translated part unchanged (`part`), or an event to write.
struct HopItem {
  int part = -1;
  std::optional<Event> event;
};

}  // namespace

// One frame's trip through the taps on the main queue.
struct EvdevEventSystem::Hop {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  std::vector<HopItem> items;
};

namespace {

constexpr int kMaxEpollEvents = 16;

// Collects what the taps let out, in order: events posted through a proxy come
// before the event whose callback posted them.
class HopCollector final : public TapChain::Observer {
 public:
  explicit HopCollector(std::vector<HopItem>& items) : items_(items) {}
  void delivered(Event event) override { items_.push_back({-1, std::move(event)}); }

 private:
  std::vector<HopItem>& items_;
};

// Drops what a notice's callback posts: there is no frame to put it in.
class DiscardingObserver final : public TapChain::Observer {
 public:
  void delivered(Event /*event*/) override {}
};

ButtonSet buttonChanges(std::span<const RawEvent> frame, ButtonSet held) {
  for (const RawEvent& raw : frame) {
    if (raw.type != EV_KEY || raw.value == 2) continue;
    const int number = evdev::mouseButtonNumber(raw.code);
    if (number < 0) continue;
    const auto bit = static_cast<ButtonSet>(1U << number);
    held =
        raw.value != 0 ? static_cast<ButtonSet>(held | bit) : static_cast<ButtonSet>(held & ~bit);
  }
  return held;
}

}  // namespace

EvdevEventSystem::EvdevEventSystem(MainQueue& mainQueue) : EvdevEventSystem(mainQueue, Options{}) {}

EvdevEventSystem::EvdevEventSystem(MainQueue& mainQueue, Options options)
    : mainQueue_(mainQueue), options_(std::move(options)) {
  chain_.setChangeHandler([this] { wake(); });
  std::string error;
  std::shared_ptr<UinputPointer> output =
      UinputPointer::create(options_.uinputPath, options_.releasePause, error);
  if (output) {
    outputSysnames_ = {output->pointerSysname(), output->keyboardSysname()};
    output_ = std::move(output);
  } else {
    logLine("Cannot make the virtual pointer: " + error);
  }
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event wakeEvent{};
  wakeEvent.events = EPOLLIN;
  wakeEvent.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wakeEvent);

  source_ = std::make_unique<EvdevMouseSource>(outputSysnames_, options_.readKeyboards);
  if (source_->monitorDescriptor() >= 0) {
    epoll_event monitorEvent{};
    monitorEvent.events = EPOLLIN;
    monitorEvent.data.fd = source_->monitorDescriptor();
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, monitorEvent.data.fd, &monitorEvent);
  }
  for (const InputDeviceInfo& info : source_->devices()) openDevice(info);
  reader_ = std::thread([this] { run(); });
}

EvdevEventSystem::~EvdevEventSystem() {
  stop();
  alive_.reset();
}

void EvdevEventSystem::stop() {
  if (!reader_.joinable()) return;
  stopping_ = true;
  {
    std::lock_guard lock(hopMutex_);
    if (inFlight_) {
      std::lock_guard hopLock(inFlight_->mutex);
      inFlight_->abandoned = true;
      inFlight_->done.notify_all();
    }
  }
  wake();
  reader_.join();
  std::shared_ptr<UinputPointer> output;
  {
    std::lock_guard lock(outputMutex_);
    output = std::move(output_);
  }
  // Releases first, then a pause so that readers get them before the devices go
  // (the kernel drops what is still queued at removal), then the mice are handed
  // back to the desktop and the virtual devices removed.
  if (output) {
    output->releaseButtons(static_cast<ButtonSet>(~ButtonSet{0}));
    std::this_thread::sleep_for(options_.releasePause);
  }
  for (auto& [descriptor, device] : devices_) device->input->ungrab();
  devices_.clear();
  output.reset();
  source_.reset();
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
  wake_ = epoll_ = -1;
}

bool EvdevEventSystem::hasOutput() const {
  return output() != nullptr;
}

std::vector<std::string> EvdevEventSystem::outputSysnames() const {
  return outputSysnames_;
}

std::shared_ptr<UinputPointer> EvdevEventSystem::output() const {
  std::lock_guard lock(outputMutex_);
  return output_;
}

EventSupport EvdevEventSystem::support() const {
  EventSupport support;
  support.processTargets = false;
  support.gestures = false;
  support.modifierState = keyboardsOpened_;
  support.keyboardEvents = false;
  support.postedFlags = false;
  support.pointerLocation = false;
  return support;
}

std::unique_ptr<EventTap> EvdevEventSystem::createTap(const EventTapSpec& spec,
                                                      EventTapCallback callback) {
  if (!callback || !hasOutput()) return nullptr;
  return chain_.insert(spec, std::move(callback));
}

std::optional<Event> EvdevEventSystem::createEvent() {
  return Event{};
}

std::optional<Event> EvdevEventSystem::copyEvent(const Event& event) {
  return event;
}

std::optional<Event> EvdevEventSystem::createKeyboardEvent(std::uint16_t virtualKey, bool keyDown) {
  Event event(keyDown ? type::keyDown : type::keyUp);
  event.setIntegerField(event_field::keyboardKeycode, virtualKey);
  return event;
}

void EvdevEventSystem::post(EventTapLocation /*location*/, Event event) {
  if (auto out = output()) out->post(event);
}

void EvdevEventSystem::postToProcess(std::int32_t /*processID*/, Event event) {
  if (auto out = output()) out->post(event);
}

EventFlags EvdevEventSystem::combinedSessionFlags() const {
  return sessionFlags_.load(std::memory_order_relaxed);
}

void EvdevEventSystem::wake() {
  if (wake_ < 0) return;
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

void EvdevEventSystem::openDevice(const InputDeviceInfo& info) {
  std::string error;
  auto input = EvdevInputDevice::open(info, error);
  if (!input) {
    // Keyboards are read only where the user opted in; a closed one is no fault.
    if (info.kind == InputDeviceInfo::Kind::mouse) logLine("Cannot read the mouse " + error);
    return;
  }
  auto device = std::make_unique<Device>();
  device->input = std::move(input);
  device->frame.reserve(evdev::kMaxFrameEvents);
  if (info.kind == InputDeviceInfo::Kind::keyboard) {
    keyboardsOpened_ = true;
    device->modifiers = device->input->modifiersHeldNow();
    sessionFlags_ |= device->modifiers;
  } else {
    device->held = device->input->buttonsHeldNow();
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = device->input->descriptor();
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, event.data.fd, &event);
  devices_[event.data.fd] = std::move(device);
}

void EvdevEventSystem::closeDevice(int descriptor) {
  auto found = devices_.find(descriptor);
  if (found == devices_.end()) return;
  Device& device = *found->second;
  // A removed mouse leaves nothing pressed on the output.
  if (device.forwarded != 0) {
    if (auto out = output()) out->releaseButtons(device.forwarded);
  }
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
  const bool keyboard = device.input->info().kind == InputDeviceInfo::Kind::keyboard;
  devices_.erase(found);
  if (keyboard) {
    EventFlags flags = 0;
    for (const auto& [other, entry] : devices_) flags |= entry->modifiers;
    sessionFlags_ = flags;
  }
}

void EvdevEventSystem::run() {
  epoll_event ready[kMaxEpollEvents];
  while (!stopping_) {
    updateGrabs();
    const int count = ::epoll_wait(epoll_, ready, kMaxEpollEvents, -1);
    if (count < 0 && errno != EINTR) break;
    for (int index = 0; index < count && !stopping_; ++index) {
      const int descriptor = ready[index].data.fd;
      if (descriptor == wake_) {
        std::uint64_t value = 0;
        (void)!::read(wake_, &value, sizeof value);
      } else if (source_->monitorDescriptor() == descriptor) {
        if (auto change = source_->receive()) {
          if (change->added) {
            const bool known =
                std::any_of(devices_.begin(), devices_.end(), [&](const auto& entry) {
                  return entry.second->input->info().node == change->device.node;
                });
            if (!known) openDevice(change->device);
          } else {
            for (const auto& [fd, device] : devices_) {
              if (device->input->info().node == change->device.node) {
                closeDevice(fd);
                break;
              }
            }
          }
        }
      } else if (auto found = devices_.find(descriptor); found != devices_.end()) {
        readDevice(*found->second);
      }
    }
  }
}

void EvdevEventSystem::readDevice(Device& device) {
  while (!stopping_) {
    switch (device.input->readFrame(device.frame)) {
      case EvdevInputDevice::Read::empty:
        return;
      case EvdevInputDevice::Read::gone:
        closeDevice(device.input->descriptor());
        return;
      case EvdevInputDevice::Read::frame:
        if (device.input->info().kind == InputDeviceInfo::Kind::keyboard) {
          handleKeyboardFrame(device);
        } else {
          handleMouseFrame(device);
        }
        break;
    }
  }
}

void EvdevEventSystem::handleKeyboardFrame(Device& device) {
  const bool modifierChanged = std::any_of(
      device.frame.begin(), device.frame.end(),
      [](const auto& raw) { return raw.type == EV_KEY && evdev::modifierFlag(raw.code) != 0; });
  if (!modifierChanged) return;
  device.modifiers = device.input->modifiersHeldNow();
  EventFlags flags = 0;
  for (const auto& [descriptor, entry] : devices_) flags |= entry->modifiers;
  const EventFlags before = sessionFlags_.exchange(flags);
  if (before == flags || !maskContains(chain_.selectedTypes(), type::flagsChanged)) return;
  Event changed(type::flagsChanged);
  changed.setFlags(flags);
  std::vector<FramePart> parts;
  parts.push_back({std::move(changed), 0});
  // Keys are not grabbed: every tap sees the change, and none can hold it back.
  showWithoutEffect(std::move(parts), true);
}

void EvdevEventSystem::handleMouseFrame(Device& device) {
  const ButtonSet before = device.held;
  const EventMask types = frameTypes(device.frame, device.held);
  const EventMask selected = chain_.selectedTypes();
  if (!device.input->grabbed()) {
    // The desktop gets this frame from the device itself; taps may only watch.
    if ((types & selected) != 0) {
      showWithoutEffect(evdev::translateFrame(device.frame, before, sessionFlags_), false);
    }
    return;
  }
  if ((types & selected) == 0) {
    forward(device, device.frame);
    return;
  }
  std::vector<FramePart> parts = evdev::translateFrame(device.frame, before, sessionFlags_);
  if (parts.empty()) {
    forward(device, device.frame);
    return;
  }
  std::optional<std::vector<RawEvent>> out = runTaps(device, std::move(parts));
  if (!out) {
    forward(device, device.frame);
    disableTapsAfterTimeout();
    return;
  }
  forward(device, *out);
}

std::optional<std::vector<RawEvent>> EvdevEventSystem::runTaps(const Device& device,
                                                               std::vector<FramePart> parts) {
  auto hop = std::make_shared<Hop>();
  {
    std::lock_guard lock(hopMutex_);
    inFlight_ = hop;
  }
  std::vector<Event> events;
  events.reserve(parts.size());
  for (const FramePart& part : parts) events.push_back(part.event);
  mainQueue_.async([hop, snapshot = chain_.snapshot(), events = std::move(events)]() mutable {
    {
      std::lock_guard lock(hop->mutex);
      if (hop->abandoned) return;
    }
    std::vector<HopItem> items;
    HopCollector collector(items);
    for (std::size_t index = 0; index < events.size(); ++index) {
      const Event original = events[index];
      std::optional<Event> out = TapChain::run(snapshot, 0, std::move(events[index]), collector);
      if (!out) continue;
      if (*out == original) {
        items.push_back({static_cast<int>(index), std::nullopt});
      } else {
        items.push_back({-1, std::move(*out)});
      }
    }
    std::lock_guard lock(hop->mutex);
    hop->items = std::move(items);
    hop->finished = true;
    hop->done.notify_all();
  });

  std::unique_lock lock(hop->mutex);
  hop->done.wait_for(lock, options_.callbackBound, [&] { return hop->finished || hop->abandoned; });
  const bool finished = hop->finished;
  if (!finished) hop->abandoned = true;
  std::vector<HopItem> items = std::move(hop->items);
  lock.unlock();
  {
    std::lock_guard inFlightLock(hopMutex_);
    inFlight_.reset();
  }
  if (!finished) return std::nullopt;

  // Entries of no event (scan codes, unknown codes) pass untouched, then what the
  // taps let out, in order.
  std::vector<RawEvent> out;
  std::uint64_t covered = 0;
  for (const FramePart& part : parts) covered |= part.entries;
  for (std::size_t index = 0; index < device.frame.size(); ++index) {
    if ((covered & (std::uint64_t{1} << index)) == 0) out.push_back(device.frame[index]);
  }
  for (const HopItem& item : items) {
    if (item.part >= 0) {
      const std::uint64_t entries = parts[static_cast<std::size_t>(item.part)].entries;
      for (std::size_t index = 0; index < device.frame.size(); ++index) {
        if ((entries & (std::uint64_t{1} << index)) != 0) out.push_back(device.frame[index]);
      }
    } else if (item.event) {
      evdev::encodePointerEvent(*item.event, replacedWheel_, out);
    }
  }
  return out;
}

void EvdevEventSystem::showWithoutEffect(std::vector<FramePart> parts, bool activeTaps) {
  TapChain::Snapshot watchers;
  for (const auto& tap : chain_.snapshot()) {
    if (activeTaps || tap->spec.options == EventTapOptions::listenOnly) watchers.push_back(tap);
  }
  if (watchers.empty() || parts.empty()) return;
  mainQueue_.async([watchers = std::move(watchers), parts = std::move(parts)]() mutable {
    DiscardingObserver observer;
    for (FramePart& part : parts) (void)TapChain::run(watchers, 0, std::move(part.event), observer);
  });
}

void EvdevEventSystem::disableTapsAfterTimeout() {
  std::vector<std::shared_ptr<TapChain::Tap>> disabled;
  for (const auto& tap : chain_.snapshot()) {
    if (tap->removed || !tap->attached || !tap->enabled) continue;
    if (tap->spec.options != EventTapOptions::active) continue;
    tap->enabled = false;
    disabled.push_back(tap);
  }
  if (disabled.empty()) return;
  chain_.refreshSelected();
  logLine("Event tap callback missed its time; the taps are off until the program answers");
  std::weak_ptr<int> alive = alive_;
  mainQueue_.async([this, alive, disabled = std::move(disabled)] {
    if (alive.expired()) return;
    DiscardingObserver observer;
    for (const auto& tap : disabled) chain_.disable(tap, type::tapDisabledByTimeout, observer);
  });
}

void EvdevEventSystem::forward(Device& device, std::span<const RawEvent> frame) {
  if (frame.empty()) return;
  std::shared_ptr<UinputPointer> out = output();
  if (!out) return;
  out->writePointerFrame(frame);
  device.forwarded = buttonChanges(frame, device.forwarded);
}

void EvdevEventSystem::updateGrabs() {
  const bool wanted = chain_.hasActiveTap() && hasOutput();
  std::size_t grabbed = 0;
  for (auto& [descriptor, device] : devices_) {
    if (device->input->info().kind != InputDeviceInfo::Kind::mouse || device->skipped) continue;
    EvdevInputDevice& input = *device->input;
    if (wanted && !input.grabbed()) {
      // A grab with a button down would leave its release to the desktop and the
      // press to us, or the other way round: wait until the buttons are up.
      if (input.buttonsHeldNow() != 0) continue;
      const int error = input.grab();
      if (error == EBUSY) {
        logLine("Skipping the mouse " + input.name() + " (" + input.info().node +
                "): another program has grabbed it");
        device->skipped = true;
      } else if (error != 0) {
        logLine("Cannot grab the mouse " + input.info().node + ": " + std::strerror(error));
        device->skipped = true;
      } else {
        device->held = 0;
        device->forwarded = 0;
      }
    } else if (!wanted && input.grabbed()) {
      if (device->forwarded != 0) {
        if (auto out = output()) out->releaseButtons(device->forwarded);
        device->forwarded = 0;
      }
      input.ungrab();
    }
    if (input.grabbed()) ++grabbed;
  }
  grabbedMice_ = grabbed;
}

}  // namespace clikora::platform

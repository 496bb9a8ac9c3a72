// The real input and HID paths on a real kernel, measured in the VM (they need
// /dev/uhid and /dev/uinput; `make bench` runs them there). Each figure is set
// against the same exchange without our layer, in the same boot:
// - a mouse frame injected through uhid and read from our virtual pointer, against
//   the same frame read from the mouse's own event node (button frames go through
//   a tap on the main queue, wheel frames no tap selects go straight out);
// - how many motion frames a second come out of the virtual pointer at a mouse's
//   report rate, and how many were lost;
// - a HID++ request and its reply through the HID layer (write, reader thread,
//   main queue) against the same exchange on the bare hidraw node.
// The latencies are counters (p50_us, p99_us); the iteration time is their mean.
// Printed, never judged: the figures of an emulated machine only compare paths.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid_descriptor_fixtures.hpp"
#include "platform/linux/evdev_event_system.hpp"
#include "platform/linux/hidraw_device.hpp"
#include "platform/linux/hidraw_manager.hpp"
#include "support/thread_main_queue.hpp"
#include "vm/support/uhid_bridge.hpp"
#include "vm/support/vm_devices.hpp"
#include "vm/support/vm_wait.hpp"

namespace clikora::vm {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint8_t kLeft = 1;
constexpr Millis kFrameTimeout = 2000ms;

// The samples of one run, reported as percentiles.
class Latencies {
 public:
  void add(benchmark::State& state, SteadyClock::duration duration) {
    const double seconds = std::chrono::duration<double>(duration).count();
    samples_.push_back(seconds * 1e6);
    state.SetIterationTime(seconds);
  }
  void report(benchmark::State& state) {
    if (samples_.empty()) return;
    std::sort(samples_.begin(), samples_.end());
    state.counters["p50_us"] = samples_[samples_.size() / 2];
    state.counters["p99_us"] = samples_[samples_.size() * 99 / 100];
  }

 private:
  std::vector<double> samples_;
};

// Our input path over one emulated mouse: the event system with an active tap
// that passes the button frames it sees on the main queue, and a reader of the
// virtual pointer. None when a device cannot be made.
struct InputPath {
  explicit InputPath(platform::EventMask tapped) : events(mainQueue) {
    mainQueue.sync([&] {
      tap = events.createTap({.mask = tapped}, [](platform::TapProxy&, const platform::Event&) {
        return platform::TapDecision::pass();
      });
      if (tap && tap->attachToRunLoop()) tap->setEnabled(true);
    });
    const auto sysnames = events.outputSysnames();
    const auto node =
        sysnames.empty() ? std::nullopt : waitForEventNodeOf(sysnames.front(), 2000ms);
    if (node) output = std::make_unique<EventReader>(*node);
    waitFor([&] { return events.grabbedMice() > 0; }, 5s);
  }
  ~InputPath() {
    mainQueue.sync([&] {
      tap.reset();
      events.stop();
    });
  }
  [[nodiscard]] bool ready() const {
    return tap && output && output->valid() && events.grabbedMice() > 0;
  }

  testing::ThreadMainQueue mainQueue;
  platform::EvdevEventSystem events;
  std::unique_ptr<platform::EventTap> tap;
  std::unique_ptr<EventReader> output;
};

constexpr platform::EventMask buttonMask() {
  using namespace platform::event_type;
  return platform::maskBit(leftMouseDown) | platform::maskBit(leftMouseUp);
}

enum class Frame { button, wheel };

// A mouse of its own for each run: a name is never shared with one still going away.
UhidMouse benchMouse() {
  static int made = 0;
  return UhidMouse("vm bench mouse " + std::to_string(++made));
}

// Injects frames and times each until it comes out of `reader`. A frame that
// does not come within the time-out counts as missed (and is left out of the
// latencies). The first frame is not timed: it pays for what starts lazily.
class FrameRoundTrips {
 public:
  FrameRoundTrips(UhidMouse& mouse, EventReader& reader, Frame frame)
      : mouse_(mouse), reader_(reader), frame_(frame) {
    (void)once();
  }
  ~FrameRoundTrips() {
    if (pressed_) mouse_.report(0);
  }
  void run(benchmark::State& state) {
    for (auto _ : state) {
      const auto start = SteadyClock::now();
      if (once()) {
        latencies_.add(state, SteadyClock::now() - start);
      } else {
        ++missed_;
        state.SetIterationTime(std::chrono::duration<double>(kFrameTimeout).count());
        (void)reader_.drain(50ms);
      }
    }
    latencies_.report(state);
    state.counters["missed"] = static_cast<double>(missed_);
  }

 private:
  bool once() {
    const bool sent =
        frame_ == Frame::button ? mouse_.report(pressed_ ? 0 : kLeft) : mouse_.report(0, 0, 0, 1);
    if (frame_ == Frame::button) pressed_ = !pressed_;
    return sent && !reader_.frame(kFrameTimeout).empty();
  }

  UhidMouse& mouse_;
  EventReader& reader_;
  const Frame frame_;
  bool pressed_ = false;
  Latencies latencies_;
  std::int64_t missed_ = 0;
};

// uhid -> the mouse's own event node: what the kernel costs alone.
void BM_MouseFrameToItsOwnNode(benchmark::State& state) {
  const auto frame = static_cast<Frame>(state.range(0));
  auto mouse = benchMouse();
  EventReader reader(mouse.eventNode());
  if (!mouse.valid() || !reader.valid()) return state.SkipWithError("no emulated mouse");
  FrameRoundTrips(mouse, reader, frame).run(state);
}
BENCHMARK(BM_MouseFrameToItsOwnNode)
    ->ArgName("wheel")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// uhid -> our reader thread (and, for buttons, the tap on the main queue) ->
// uinput -> the virtual pointer's node.
void BM_MouseFrameThroughOurPath(benchmark::State& state) {
  const auto frame = static_cast<Frame>(state.range(0));
  auto mouse = benchMouse();
  if (!mouse.valid()) return state.SkipWithError("no emulated mouse");
  InputPath path(buttonMask());
  if (!path.ready()) return state.SkipWithError("no event system over the mouse");
  FrameRoundTrips(mouse, *path.output, frame).run(state);
}
BENCHMARK(BM_MouseFrameThroughOurPath)
    ->ArgName("wheel")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Motion frames written at a mouse's report rate (the argument, in Hz), 200 a
// run; how many a second come out of the virtual pointer, and how many were lost
// on the way (a reader that falls behind loses frames to the kernel's buffers).
void BM_MotionAtAReportRateThroughOurPath(benchmark::State& state) {
  const auto interval = std::chrono::nanoseconds(1'000'000'000 / state.range(0));
  constexpr int kFramesPerRun = 200;
  auto mouse = benchMouse();
  if (!mouse.valid()) return state.SkipWithError("no emulated mouse");
  InputPath path(buttonMask());
  if (!path.ready()) return state.SkipWithError("no event system over the mouse");
  std::int64_t sent = 0;
  std::int64_t received = 0;
  for (auto _ : state) {
    auto next = SteadyClock::now();
    for (int index = 0; index < kFramesPerRun; ++index) {
      std::this_thread::sleep_until(next);
      next += interval;
      if (mouse.report(0, 1)) ++sent;
      while (!path.output->frame(Millis(0)).empty()) ++received;
    }
    for (auto frame = path.output->frame(200ms); !frame.empty();
         frame = path.output->frame(200ms)) {
      if (++received == sent) break;
    }
  }
  state.counters["frames_in_per_s"] =
      benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
  state.counters["frames_out_per_s"] =
      benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
  state.counters["lost"] = static_cast<double>(sent - received);
}
BENCHMARK(BM_MotionAtAReportRateThroughOurPath)
    ->ArgName("hz")
    ->Arg(1000)
    ->Arg(8000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A device that answers every HID++ long report with the same bytes, found through
// the HID layer.
class EchoingHidppDevice {
 public:
  EchoingHidppDevice() {
    hardware_->setSentReportHandler([](sim::SimHidDevice& device, const sim::SentReport& sent) {
      device.injectInputReport(sent.reportID, sent.bytes);
    });
    UhidDeviceSpec spec;
    spec.name = "vm bench HID++ device";
    spec.phys = "usb-vm-bench/input2";
    spec.vendorID = kVendor;
    spec.productID = kProduct;
    spec.descriptor = test::descriptors::hidppInterface;
    bridge_ = UhidBridge::create(std::move(spec), hardware_);
    manager_->setDeviceMatching({{"ProductID", std::int64_t{kProduct}}});
    arrivals_ = manager_->onDeviceMatching([this](const platform::hid::DeviceRef& device) {
      std::lock_guard lock(mutex_);
      device_ = device;
    });
    if (bridge_ && manager_->open() == platform::hid::Status::success) {
      waitFor([this] { return device() != nullptr; }, 10s);
    }
  }
  [[nodiscard]] platform::hid::DeviceRef device() {
    std::lock_guard lock(mutex_);
    return device_;
  }

 private:
  static constexpr std::uint32_t kVendor = 0x1209;
  static constexpr std::uint32_t kProduct = 0xA0B0;
  std::shared_ptr<sim::SimHidDevice> hardware_ =
      std::make_shared<sim::SimHidDevice>(sim::SimHidDeviceSpec{}, inlineMainQueue());
  std::unique_ptr<UhidBridge> bridge_;
  std::shared_ptr<testing::ThreadMainQueue> mainQueue_ =
      std::make_shared<testing::ThreadMainQueue>();
  platform::HidrawManagerFactory factory_{mainQueue_};
  std::shared_ptr<platform::hid::Manager> manager_ = factory_.makeManager();
  std::mutex mutex_;
  platform::hid::DeviceRef device_;
  Subscription arrivals_;
};

const Bytes& hidppRequest() {
  static const Bytes request = [] {
    Bytes bytes(20, 0x00);
    bytes[0] = 0x11;  // long report
    bytes[1] = 0xFF;  // the receiver itself
    return bytes;
  }();
  return request;
}

// write() on the bare hidraw node, then a blocking read() of the reply.
void BM_HidppRoundTripOnTheBareNode(benchmark::State& state) {
  EchoingHidppDevice echoing;
  const auto device = std::dynamic_pointer_cast<platform::HidrawDevice>(echoing.device());
  if (!device) return state.SkipWithError("no emulated HID++ device");
  const int node = ::open(device->node().c_str(), O_RDWR | O_CLOEXEC);
  if (node < 0) return state.SkipWithError("the hidraw node does not open");
  const auto& request = hidppRequest();
  Bytes reply(64);
  Latencies latencies;
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    if (::write(node, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
        ::read(node, reply.data(), reply.size()) != static_cast<ssize_t>(request.size())) {
      state.SkipWithError("the bare exchange failed");
      break;
    }
    latencies.add(state, SteadyClock::now() - start);
  }
  ::close(node);
  latencies.report(state);
}
BENCHMARK(BM_HidppRoundTripOnTheBareNode)->UseManualTime()->Unit(benchmark::kMicrosecond);

// setReport through the HID layer; the reply comes back through its reader thread
// and the main queue.
void BM_HidppRoundTripThroughTheHidLayer(benchmark::State& state) {
  EchoingHidppDevice echoing;
  const auto device = echoing.device();
  if (!device || device->open() != platform::hid::Status::success)
    return state.SkipWithError("no emulated HID++ device");
  std::mutex mutex;
  std::condition_variable replied;
  std::int64_t replies = 0;
  auto subscription = device->onInputReport([&](const platform::hid::InputReport&) {
    std::lock_guard lock(mutex);
    ++replies;
    replied.notify_all();
  });
  const auto& request = hidppRequest();
  Latencies latencies;
  std::int64_t sent = 0;
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    ++sent;
    if (device->setReport(platform::hid::ReportType::output, request[0], request) !=
        platform::hid::Status::success) {
      state.SkipWithError("the request was not sent");
      break;
    }
    std::unique_lock lock(mutex);
    if (!replied.wait_for(lock, 2s, [&] { return replies >= sent; })) {
      state.SkipWithError("no reply through the HID layer");
      break;
    }
    latencies.add(state, SteadyClock::now() - start);
  }
  subscription.reset();
  (void)device->close();
  latencies.report(state);
}
BENCHMARK(BM_HidppRoundTripThroughTheHidLayer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clikora::vm

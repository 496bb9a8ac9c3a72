/*
 * Builds a simulated radio with one mouse and a transport whose queue and clock both belong to one
 * virtual scheduler. read() and write() drive the transport's callback API and run virtual time
 * until the callback fires, timing the answer on that clock. onMetricsThread runs a blocking call
 * on a real thread while the test thread pumps the scheduler. calls() and writes() read the
 * radio's call log, which tests clear between steps. Member order matters: the scheduler precedes
 * the queue, and the radio precedes the mouse and transport, since their initializers use them.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"
#include "platform/sim/mice/sim_razer_bluetooth_mouse.hpp"
#include "platform/sim/sim_bluetooth.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora {

inline const Uuid kMouseID = *Uuid::parse("F0F1F2F3-F4F5-8000-8000-C0C1C2C3C4C5");
inline const std::string kMouseName = "Razer Orochi V2";

// A simulated radio with one Razer mouse in range (link up, stages 800/1600/3200
// with stage 1 active, Battery Level 80 %), and a transport on virtual time.
class RazerBluetoothFixture : public ::testing::Test {
 protected:
  using Fields = MouseDriverMetricFields;
  using Call = sim::SimBluetoothCall;

  // `answered` tells a callback carrying no metrics from no callback within the 30 s limit. `took`
  // is virtual time.
  struct ReadAnswer {
    bool answered = false;
    std::optional<RazerBluetoothMetrics> metrics;
    std::chrono::nanoseconds took{};
  };
  struct WriteAnswer {
    bool answered = false;
    bool accepted = false;
    std::chrono::nanoseconds took{};
  };

  RazerBluetoothTransport::Timing timing() {
    RazerBluetoothTransport::Timing timing;
    // Transport deadlines follow the virtual clock, so a 3500 ms give-up takes no real time.
    timing.now = [this] { return scheduler.uptime(); };
    return timing;
  }

  // Runs virtual time, deadline by deadline, until `done` or 30 s have passed.
  void runUntil(const std::function<bool()>& done) {
    const auto limit = scheduler.uptime() + std::chrono::seconds(30);
    while (!done() && scheduler.uptime() < limit) {
      // If anything ran, `done` is checked again before the clock moves.
      if (scheduler.runUntilIdle() > 0) continue;
      const auto next = scheduler.nextDeadline();
      // With no deadline pending, nothing can change any more.
      if (!next) break;
      scheduler.advance(*next - scheduler.uptime());
    }
  }

  // Runs `work` on a thread of its own, as the device metrics queue does, while
  // this thread runs virtual time.
  template <typename Work>
  auto onMetricsThread(Work work) {
    std::atomic<bool> done = false;
    // The work's result type must be default-constructible, since the result starts empty before
    // the thread fills it.
    decltype(work()) result{};
    std::thread caller([&] {
      result = work();
      done = true;
    });
    while (!done) {
      // Unlike runUntil there is no 30 s cap: this loops until the caller returns. When idle, it
      // jumps to the next deadline and yields so the caller thread can post work.
      if (scheduler.runUntilIdle() == 0) {
        if (const auto next = scheduler.nextDeadline())
          scheduler.advance(*next - scheduler.uptime());
        std::this_thread::yield();
      }
    }
    // The join comes before the result is read, since the caller thread writes it.
    caller.join();
    return result;
  }

  ReadAnswer read(Fields fields = Fields::all, std::optional<Uuid> identifier = kMouseID,
                  const std::string& name = kMouseName) {
    // Shared with the callback, which may fire after runUntil has given up and this frame has
    // returned.
    auto answer = std::make_shared<ReadAnswer>();
    const auto start = scheduler.uptime();
    transport->read(identifier, name, fields,
                    [this, answer, start](std::optional<RazerBluetoothMetrics> metrics) {
                      answer->answered = true;
                      answer->metrics = std::move(metrics);
                      answer->took = scheduler.uptime() - start;
                    });
    runUntil([answer] { return answer->answered; });
    return *answer;
  }

  WriteAnswer write(std::int64_t dpi, std::vector<std::int64_t> options = {800, 1600, 3200},
                    std::optional<Uuid> identifier = kMouseID,
                    const std::string& name = kMouseName) {
    auto answer = std::make_shared<WriteAnswer>();
    const auto start = scheduler.uptime();
    transport->write(dpi, options, identifier, name, [this, answer, start](bool accepted) {
      answer->answered = true;
      answer->accepted = accepted;
      answer->took = scheduler.uptime() - start;
    });
    runUntil([answer] { return answer->answered; });
    return *answer;
  }

  // The kinds of host calls the radio saw since the last clear.
  std::vector<Call> calls() const {
    std::vector<Call> kinds;
    for (const auto& record : bluetooth->calls()) kinds.push_back(record.call);
    return kinds;
  }
  // The bytes of every write the radio saw since the last clear.
  std::vector<razer_bluetooth::Bytes> writes() const {
    std::vector<razer_bluetooth::Bytes> sent;
    for (const auto& record : bluetooth->calls())
      if (record.call == Call::writeValue) sent.push_back(record.value);
    return sent;
  }

  std::string key() const { return kMouseID.toString(); }

  sim::VirtualScheduler scheduler;
  // The transport's work runs only when the scheduler is run.
  std::shared_ptr<SerialQueue> queue = scheduler.makeSerialQueue("razer-bluetooth");
  std::shared_ptr<sim::SimBluetoothSystem> bluetooth = std::make_shared<sim::SimBluetoothSystem>();
  sim::SimRazerBluetoothMouse mouse{*bluetooth, kMouseID, kMouseName};
  // timing() captures `this`, so the transport's clock reads this fixture's scheduler.
  std::shared_ptr<RazerBluetoothTransport> transport =
      RazerBluetoothTransport::make(bluetooth, queue, timing());
};

}  // namespace clikora

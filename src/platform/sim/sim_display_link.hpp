#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "base/clock.hpp"
#include "platform/display_link.hpp"

namespace clikora::sim {

// A display link that the test drives: tick() runs the output callback on the
// calling thread, with the given frame time, while the link runs. Any thread may
// tick; destroying the link waits for ticks in progress on other threads.
class SimDisplayLink final : public platform::DisplayLink {
 public:
  ~SimDisplayLink() override;

  void setOutputCallback(OutputCallback callback) override;
  bool start() override;
  void stop() override;
  [[nodiscard]] bool isRunning() const override;

  // Runs one frame when the link runs; true when the callback ran.
  bool tick(Uptime frameTime);

 private:
  friend class SimDisplayLinkFactory;
  struct State;
  explicit SimDisplayLink(std::shared_ptr<State> state);
  static bool runFrame(State& state, Uptime frameTime);

  std::shared_ptr<State> state_;
};

// Makes simulated display links and lets the test tick the newest one, count
// what was asked of them, and make creation or start fail.
class SimDisplayLinkFactory final : public platform::DisplayLinkFactory {
 public:
  SimDisplayLinkFactory();
  ~SimDisplayLinkFactory() override;

  std::unique_ptr<platform::DisplayLink> createWithActiveDisplays() override;

  // Ticks the newest link that still exists; false when there is none or it does
  // not run.
  bool tick(Uptime frameTime);
  // Starts the newest link that still exists, as if its owner had; false when there
  // is none or it cannot start.
  bool startNewest();
  // True when the newest link still exists and runs.
  [[nodiscard]] bool isRunning() const;

  [[nodiscard]] std::size_t createdCount() const;
  // Links made and not yet destroyed.
  [[nodiscard]] std::size_t liveCount() const;
  // Successful starts of a stopped link, and stops of a running one, over all links.
  [[nodiscard]] std::size_t startCount() const;
  [[nodiscard]] std::size_t stopCount() const;
  // Frames run over all links.
  [[nodiscard]] std::size_t frameCount() const;

  // Failure knobs: while set, the operation fails.
  void setCreationFails(bool fails);
  void setStartFails(bool fails);

  // Called on the stopping thread each time a running link is stopped, after it has
  // stopped; lets a test act at exactly that moment. Must not stop the link again.
  void setStopObserver(std::function<void()> observer);

 private:
  friend class SimDisplayLink;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace clikora::sim

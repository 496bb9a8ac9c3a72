// The transport's operation layer: the read and write work that decides from the
// caches whether to go to the mouse, the start and end of an operation, its
// time-out, and the blocking entry points that wait for an answer.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"

namespace clikora {

using namespace std::chrono_literals;
using Fields = MouseDriverMetricFields;

namespace {

// Freshness windows for the cache: a battery value younger than 60 s, or a DPI value younger than
// 750 ms, is answered without going to the mouse.
constexpr Uptime batteryInterval = 60s;
constexpr Uptime dpiInterval = 750ms;

// The answer a blocking caller waits for, shared with the queue work that gives it;
// either side may outlive the other.
template <typename Value>
struct AnswerCell {
  // Guards `answered` and `value`; the caller's shared_ptr and the queue lambda's copy keep the
  // cell alive, whichever side finishes last.
  std::mutex mutex;
  std::condition_variable signal;
  bool answered = false;
  Value value{};

  void give(Value answer) {
    {
      std::lock_guard lock(mutex);
      value = std::move(answer);
      answered = true;
    }
    // Notifying after the lock is released lets the waiter wake without immediately blocking on
    // the mutex again.
    signal.notify_all();
  }
  // The answer, or `fallback` when none came within `wait`.
  Value await(std::chrono::nanoseconds wait, Value fallback) {
    std::unique_lock lock(mutex);
    // The predicate covers an answer given before the wait began and spurious wake-ups; after a
    // time-out, a later `give` still lands harmlessly in the cell.
    if (!signal.wait_for(lock, wait, [this] { return answered; })) return fallback;
    return value;
  }
};

// An entry never updated is always due. Example: updated at 9.5 s, now 10 s, interval 750 ms gives
// 0.5 s < 0.75 s, so it is not due yet.
bool isDue(const std::optional<Uptime>& updatedAt, Uptime interval, Uptime now) {
  return !updatedAt || now - *updatedAt >= interval;
}

}  // namespace

RazerBluetoothTransport::Timing RazerBluetoothTransport::Timing::system() {
  Timing timing;
  timing.now = [] { return SystemClock::shared().uptime(); };
  return timing;
}

std::shared_ptr<RazerBluetoothTransport> RazerBluetoothTransport::make(
    std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth,
    std::shared_ptr<SerialQueue> queue, Timing timing) {
  // The constructor is private, and the object must live in a shared_ptr because queued work
  // captures `shared_from_this()` and `weak_from_this()`.
  return std::shared_ptr<RazerBluetoothTransport>(
      new RazerBluetoothTransport(std::move(bluetooth), std::move(queue), std::move(timing)));
}

RazerBluetoothTransport::RazerBluetoothTransport(
    std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth,
    std::shared_ptr<SerialQueue> queue, Timing timing)
    : bluetooth_(std::move(bluetooth)),
      queue_(std::move(queue)),
      timing_(std::move(timing)),
      requestID_(razer_bluetooth::initialRequestCounter) {}

RazerBluetoothTransport::~RazerBluetoothTransport() {
  // Cancelling the pending time-out and idle items keeps them from firing after the transport is
  // gone; they only hold weak pointers, so a lock would fail anyway.
  if (timeoutWorkItem_) timeoutWorkItem_->cancel();
  if (vendorIdleWorkItem_) vendorIdleWorkItem_->cancel();
}

std::string RazerBluetoothTransport::cacheKey(const std::optional<Uuid>& identifier,
                                              std::string_view name) {
  // A known peripheral UUID keys the cache by its text. Otherwise the normalized name is used, so
  // "Razer Mouse" and "razer mouse!" both become "razermouse" and share one entry.
  return identifier ? identifier->toString() : razer_bluetooth::normalized(name);
}

RazerBluetoothTransportSource::RazerBluetoothTransportSource(
    std::shared_ptr<platform::bluetooth::CentralFactory> bluetooth,
    std::function<std::shared_ptr<SerialQueue>()> makeQueue, RazerBluetoothTransport::Timing timing)
    : bluetooth_(std::move(bluetooth)),
      makeQueue_(std::move(makeQueue)),
      timing_(std::move(timing)) {}

RazerBluetoothTransportSource::~RazerBluetoothTransportSource() {
  transport_.reset();
  // Work queued for the transport holds it; once that has run, the transport has
  // ended here rather than later on its own thread.
  if (queue_ && !queue_->isCurrent()) queue_->sync([] {});
}

// Creates the queue and transport lazily under the mutex, so concurrent first callers share one
// transport; it stays null when the factory or queue maker is missing.
std::shared_ptr<RazerBluetoothTransport> RazerBluetoothTransportSource::get() {
  std::lock_guard lock(mutex_);
  if (!transport_ && bluetooth_ && makeQueue_) {
    queue_ = makeQueue_();
    transport_ = RazerBluetoothTransport::make(bluetooth_, queue_, timing_);
  }
  return transport_;
}

// Blocking entry points -------------------------------------------------------------------

std::optional<RazerBluetoothMetrics> RazerBluetoothTransport::readMetrics(
    const std::optional<Uuid>& identifier, const std::string& name,
    MouseDriverMetricFields fields) {
  if (queue_->isCurrent()) return std::nullopt;  // it would wait for itself
  // Held in a shared_ptr so the completion can still write to it after `await` has given up and
  // returned.
  auto cell = std::make_shared<AnswerCell<std::optional<RazerBluetoothMetrics>>>();
  read(identifier, name, fields,
       [cell](std::optional<RazerBluetoothMetrics> metrics) { cell->give(std::move(metrics)); });
  // After `callerWait` the caller gets nullopt, but the queued work keeps running and its result
  // still updates the cache for later reads.
  return cell->await(timing_.callerWait, std::nullopt);
}

bool RazerBluetoothTransport::setDPI(std::int64_t dpi, const std::vector<std::int64_t>& options,
                                     const std::optional<Uuid>& identifier,
                                     const std::string& name) {
  if (queue_->isCurrent()) return false;
  auto cell = std::make_shared<AnswerCell<bool>>();
  // The answer is false both on rejection and when no answer arrives within `callerWait`.
  write(dpi, options, identifier, name, [cell](bool accepted) { cell->give(accepted); });
  return cell->await(timing_.callerWait, false);
}

void RazerBluetoothTransport::read(const std::optional<Uuid>& identifier, const std::string& name,
                                   MouseDriverMetricFields fields, MetricsCompletion answer) {
  // The lambda captures copies of the identifier, name and precomputed key, because the caller's
  // references may be gone when the queue runs it; `self` keeps the transport alive until then.
  queue_->async([self = shared_from_this(), key = cacheKey(identifier, name), identifier, name,
                 fields, answer = std::move(answer)]() mutable {
    self->readWork(key, fields, identifier, name, std::move(answer));
  });
}

void RazerBluetoothTransport::write(std::int64_t dpi, const std::vector<std::int64_t>& options,
                                    const std::optional<Uuid>& identifier, const std::string& name,
                                    WriteCompletion answer) {
  queue_->async([self = shared_from_this(), key = cacheKey(identifier, name), dpi, options,
                 identifier, name, answer = std::move(answer)]() mutable {
    self->writeWork(key, dpi, options, identifier, name, std::move(answer));
  });
}

// Inspection -------------------------------------------------------------------------------

std::optional<RazerBluetoothMetricCache> RazerBluetoothTransport::cachedMetrics(
    const std::string& key) const {
  std::optional<RazerBluetoothMetricCache> entry;
  // Runs on the queue so `cache_` is only ever touched there; each inspection call blocks until
  // the queue reaches it.
  queue_->sync([&] {
    if (auto it = cache_.find(key); it != cache_.end()) entry = it->second;
  });
  return entry;
}

std::optional<RazerBluetoothDPIStages> RazerBluetoothTransport::cachedStages(
    const std::string& key) const {
  std::optional<RazerBluetoothDPIStages> stages;
  queue_->sync([&] {
    if (auto it = stageCache_.find(key); it != stageCache_.end()) stages = it->second;
  });
  return stages;
}

RazerBluetoothTransport::Phase RazerBluetoothTransport::phase() const {
  Phase phase = Phase::locating;
  queue_->sync([&] { phase = phase_; });
  return phase;
}

bool RazerBluetoothTransport::isOperationRunning() const {
  bool running = false;
  queue_->sync([&] { running = operationRunning(); });
  return running;
}

std::size_t RazerBluetoothTransport::sessionCount() const {
  std::size_t count = 0;
  queue_->sync([&] { count = peripheralSessions_.size(); });
  return count;
}

// The work on the queue -------------------------------------------------------------------

void RazerBluetoothTransport::readWork(const std::string& key, MouseDriverMetricFields fields,
                                       const std::optional<Uuid>& identifier,
                                       const std::string& name, MetricsCompletion answer) {
  // With no cache entry, a default one is used whose timestamps are all empty, so every requested
  // field counts as due.
  const Uptime now = timing_.now();
  const auto found = cache_.find(key);
  const RazerBluetoothMetricCache entry =
      found != cache_.end() ? found->second : RazerBluetoothMetricCache{};

  const bool batteryDue =
      fields.contains(Fields::battery) && isDue(entry.batteryUpdatedAt, batteryInterval, now);
  const bool dpiDue = fields.contains(Fields::dpi) && isDue(entry.dpiUpdatedAt, dpiInterval, now);
  // A missing stage list forces a DPI read even when the DPI value itself is still fresh.
  const bool optionsMissing = fields.contains(Fields::capabilities) && entry.dpiOptions.empty();
  // The retry state can hold back a due read after recent failures, and the answer then comes from
  // the cache.
  const bool readBattery = batteryDue && entry.batteryRetry.allowsAttempt(now);
  const bool readDPI = (dpiDue || optionsMissing) && entry.dpiRetry.allowsAttempt(now);

  // A read that arrives while any operation runs, a DPI write included, is
  // answered from the cache: starting one would take over the running operation.
  if ((!readBattery && !readDPI) || operationRunning()) return answer(entry.metrics());

  // The completion runs when the operation finishes. It reloads the stored entry because other
  // work may have changed it in the meantime, and it falls back to the snapshot taken here only if
  // the key is still absent.
  begin(readBattery, readDPI, key, identifier, name,
        [this, key, entry, readBattery, readDPI,
         answer = std::move(answer)](std::optional<RazerBluetoothMetrics> result) {
          const Uptime at = timing_.now();
          auto stored = cache_.find(key);
          RazerBluetoothMetricCache updated = stored != cache_.end() ? stored->second : entry;
          if (readBattery) {
            if (result && result->batteryPercent) {
              updated.batteryPercent = result->batteryPercent;
              updated.batteryUpdatedAt = at;
              updated.batteryRetry.recordSuccess();
            } else {
              // Only the requested field records success or failure, so a battery failure does not
              // hold back the next DPI read.
              updated.batteryRetry.recordFailure(at);
            }
          }
          if (readDPI) {
            // A DPI read counts as successful if either the current value or the stage list
            // arrived.
            bool read = false;
            if (result && result->dpi) {
              updated.dpi = result->dpi;
              updated.dpiUpdatedAt = at;
              read = true;
            }
            if (result && !result->dpiOptions.empty()) {
              updated.dpiOptions = result->dpiOptions;
              read = true;
            }
            if (read) {
              updated.dpiRetry.recordSuccess();
            } else {
              updated.dpiRetry.recordFailure(at);
            }
          }
          // Stored even when everything failed, so the recorded failure times shape later retry
          // decisions.
          cache_[key] = updated;
          answer(updated.metrics());
        });
}

void RazerBluetoothTransport::writeWork(const std::string& key, std::int64_t dpi,
                                        const std::vector<std::int64_t>& options,
                                        const std::optional<Uuid>& identifier,
                                        const std::string& name, WriteCompletion answer) {
  // The write is refused unless no operation is running, the DPI is among the caller's options, a
  // stage table is cached for this key and that table contains the DPI. Example: options {800,
  // 1600} with dpi 1200 gives false at once.
  if (operationRunning()) return answer(false);
  if (std::find(options.begin(), options.end(), dpi) == options.end()) return answer(false);
  // A DPI change selects an existing stage, so it needs the mouse's stage table.
  const auto stages = stageCache_.find(key);
  if (stages == stageCache_.end()) return answer(false);
  const auto& values = stages->second.values;
  if (std::find(values.begin(), values.end(), dpi) == values.end()) return answer(false);
  // The cached stage table is copied into the operation, and the write is built from that copy.
  beginDPIWrite(dpi, stages->second, key, identifier, name, std::move(answer));
}

void RazerBluetoothTransport::begin(bool readBattery, bool readDPI, const std::string& key,
                                    const std::optional<Uuid>& identifier, const std::string& name,
                                    MetricsCompletion completion) {
  // Clears the write fields so `finish` delivers only this read completion.
  completion_ = std::move(completion);
  dpiWriteCompletion_ = nullptr;
  readBatteryRequested_ = readBattery;
  readDPIRequested_ = readDPI;
  requestedDPI_.reset();
  writeSnapshot_.reset();
  activeCacheKey_ = key;
  start(identifier, name);
}

void RazerBluetoothTransport::beginDPIWrite(std::int64_t dpi, RazerBluetoothDPIStages snapshot,
                                            const std::string& key,
                                            const std::optional<Uuid>& identifier,
                                            const std::string& name, WriteCompletion completion) {
  // Mirrors `begin`: no read completion and no read flags, so `finish` reports only the write
  // result.
  completion_ = nullptr;
  dpiWriteCompletion_ = std::move(completion);
  readBatteryRequested_ = false;
  readDPIRequested_ = false;
  requestedDPI_ = dpi;
  writeSnapshot_ = std::move(snapshot);
  activeCacheKey_ = key;
  start(identifier, name);
}

void RazerBluetoothTransport::start(const std::optional<Uuid>& identifier,
                                    const std::string& name) {
  // Each operation gets a new token. The time-out below captures it, so a time-out left over from
  // an earlier operation finds a different token in `finish` and does nothing.
  const Uuid token = Uuid::random();
  operationToken_ = token;
  targetIdentifier_ = identifier;
  targetName_ = name;
  // Results and pending vendor traffic from the previous operation are cleared so they cannot leak
  // into this one.
  batteryPercent_.reset();
  dpi_.reset();
  dpiStages_.reset();
  pendingServiceUUIDs_.clear();
  pendingVendorWrites_.clear();
  vendorWriteOutstanding_ = false;
  phase_ = Phase::locating;

  if (timeoutWorkItem_) timeoutWorkItem_->cancel();
  if (vendorIdleWorkItem_) vendorIdleWorkItem_->cancel();
  std::weak_ptr<RazerBluetoothTransport> weak = weak_from_this();
  // A weak pointer keeps a pending time-out from extending the transport's life.
  timeoutWorkItem_ = queue_->asyncAfter(timing_.operationTimeout, [weak, token] {
    if (auto self = weak.lock()) self->finish(false, token);
  });

  if (!central_) {
    // The new central's first state report carries the operation on.
    central_ = bluetooth_->makeCentral(queue_);
    // The subscription is kept in `centralEvents_` for as long as the central exists; events
    // arrive only while the transport is still alive.
    centralEvents_ = central_->onEvent([weak](const platform::bluetooth::CentralEvent& event) {
      if (auto self = weak.lock()) self->handleCentralEvent(event);
    });
    return;
  }
  locatePeripheral();
}

void RazerBluetoothTransport::finish(bool success, const std::optional<Uuid>& token) {
  // Without a token, the call ends whatever operation is running; with a stale token it returns.
  if (token && token != operationToken_) return;
  // A second `finish` for the same operation is a no-op, because the token was cleared the first
  // time.
  if (!operationRunning()) return;
  // Both completions are taken out before any state is reset, so each is called at most once, even
  // if it starts new work.
  auto readCompletion = std::exchange(completion_, nullptr);
  auto writeCompletion = std::exchange(dpiWriteCompletion_, nullptr);
  operationToken_.reset();
  if (timeoutWorkItem_) timeoutWorkItem_->cancel();
  if (vendorIdleWorkItem_) vendorIdleWorkItem_->cancel();
  if (central_ && central_->isScanning()) central_->stopScan();
  pendingVendorWrites_.clear();
  vendorWriteOutstanding_ = false;
  activeRequestID_.reset();
  notificationFrames_.clear();

  // Battery, DPI and stage values are each reported only if they were collected; nothing at all is
  // reported as nullopt.
  if (readCompletion) {
    RazerBluetoothMetrics metrics{batteryPercent_, dpi_,
                                  dpiStages_ ? dpiStages_->values : std::vector<std::int64_t>{}};
    // Whatever was collected is delivered, also after a time-out or a lost link.
    if (!metrics.batteryPercent && !metrics.dpi && metrics.dpiOptions.empty())
      readCompletion(std::nullopt);
    else
      readCompletion(std::move(metrics));
  }
  readBatteryRequested_ = false;
  readDPIRequested_ = false;
  // The write completion is called last, after every piece of state is reset, so it may start a
  // new operation.
  if (writeCompletion) writeCompletion(success);
}

}  // namespace clikora

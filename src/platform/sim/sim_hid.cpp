/*
 * Simulated HID devices and managers. The registry's shared state holds the present devices and
 * weak references to its managers; connect and disconnect update the device list and then tell
 * every live manager. A manager that is open keeps a list of the present devices matching any of
 * its dictionaries, raises each one's manager-open count, and posts arrivals and removals to the
 * main queue, where they are emitted only if the manager still exists. Devices answer property,
 * element and report calls from their spec, log sent reports and report requests, and can be made
 * to fail per operation, optionally a set number of times. Injected input reports reach
 * subscribers asynchronously on the main queue.
 */
#include "platform/sim/sim_hid.hpp"

#include <algorithm>
#include <utility>

namespace clikora::sim {

using platform::hid::Bytes;
using platform::hid::DeviceRef;
using platform::hid::Element;
using platform::hid::ElementValue;
using platform::hid::InputReport;
using platform::hid::MatchingDictionary;
using platform::hid::PropertyValue;
using platform::hid::ReportResult;
using platform::hid::ReportType;
using platform::hid::Status;
using platform::hid::UsagePair;

namespace detail {

// What the registry and its managers share: the devices present and the managers
// to tell about arrivals and removals.
struct SimHidRegistryState {
  // Managers are held weakly, so a manager released by its owner drops out; expired entries are
  // pruned in liveManagers.
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<SimHidDevice>> devices;
  std::vector<std::weak_ptr<SimHidManager>> managers;

  // Returns a copy, so callers iterate without holding the mutex.
  std::vector<std::shared_ptr<SimHidDevice>> presentDevices() const {
    std::lock_guard lock(mutex);
    return devices;
  }
  // Returns strong references so connect and disconnect can notify managers after the registry
  // mutex is released.
  std::vector<std::shared_ptr<SimHidManager>> liveManagers() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<SimHidManager>> result;
    std::erase_if(managers, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : managers)
      if (auto manager = weak.lock()) result.push_back(std::move(manager));
    return result;
  }
};

}  // namespace detail

// SimHidDevice ---------------------------------------------------------------------

SimHidDevice::SimHidDevice(SimHidDeviceSpec spec, std::shared_ptr<MainQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)), spec_(std::move(spec)) {}

// Looks only at the device's own properties; searchProperty also walks the ancestors in order, and
// the first match wins.
std::optional<PropertyValue> SimHidDevice::property(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = spec_.properties.find(key);
  if (it == spec_.properties.end()) return std::nullopt;
  return it->second;
}

std::optional<PropertyValue> SimHidDevice::searchProperty(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto it = spec_.properties.find(key); it != spec_.properties.end()) return it->second;
  for (const auto& ancestor : spec_.ancestors)
    if (auto it = ancestor.find(key); it != ancestor.end()) return it->second;
  return std::nullopt;
}

// An explicit usage-pair list wins. Otherwise one pair is built from the primary page and primary
// usage properties. For example, page 1 and usage 6 give {1, 6}. When either is absent or
// numberValue yields nothing, the result is empty.
std::vector<UsagePair> SimHidDevice::usagePairs() const {
  std::lock_guard lock(mutex_);
  if (!spec_.usagePairs.empty()) return spec_.usagePairs;
  auto number = [&](std::string_view key) -> std::optional<std::int64_t> {
    auto it = spec_.properties.find(key);
    if (it == spec_.properties.end()) return std::nullopt;
    return platform::hid::numberValue(it->second);
  };
  const auto page = number(platform::hid::keys::primaryUsagePage);
  const auto usage = number(platform::hid::keys::primaryUsage);
  if (!page || !usage) return {};
  return {UsagePair{static_cast<std::uint32_t>(*page), static_cast<std::uint32_t>(*usage)}};
}

// Copies only the element descriptions; current values come through value().
std::vector<Element> SimHidDevice::elements() const {
  std::lock_guard lock(mutex_);
  std::vector<Element> result;
  result.reserve(spec_.elements.size());
  for (const auto& element : spec_.elements) result.push_back(element.element);
  return result;
}

// Called with the mutex held. The order of the checks is: a removed device gives noDevice, then a
// closed one gives notOpen, then any injected failure applies. A counted failure is used up only
// by calls that get past the first two checks. For example, after fail(op, s, 2) the next two such
// calls return s, and later ones succeed. A failure with no count lasts until it is cleared.
Status SimHidDevice::admit(SimHidOperation operation, bool needsOpen) {
  if (!present_) return Status::noDevice;
  if (needsOpen && !isOpenLocked()) return Status::notOpen;
  auto& failure = failures_[static_cast<std::size_t>(operation)];
  if (!failure) return Status::success;
  const Status status = failure->status;
  if (failure->remaining && --*failure->remaining <= 0) failure.reset();
  return status;
}

// Looked up by cookie; an unknown cookie gives badArgument, and a refused call returns its status
// with value 0.
ElementValue SimHidDevice::value(const Element& element) {
  std::lock_guard lock(mutex_);
  const Status status = admit(SimHidOperation::elementValue, true);
  if (status != Status::success) return {status, 0};
  for (const auto& candidate : spec_.elements)
    if (candidate.element.cookie == element.cookie) return {Status::success, candidate.value};
  return {Status::badArgument, 0};
}

// Each successful open adds one to the count, and a failed one adds nothing. Open needs no prior
// open.
Status SimHidDevice::open() {
  std::lock_guard lock(mutex_);
  const Status status = admit(SimHidOperation::open, false);
  if (status == Status::success) ++openCount_;
  return status;
}

// Does not go through admit, so injected failures and removal do not affect it. With no open left
// it returns notOpen.
Status SimHidDevice::close() {
  std::lock_guard lock(mutex_);
  if (openCount_ == 0) return Status::notOpen;
  --openCount_;
  return Status::success;
}

// Empty bytes give badArgument without using up an injected failure. Every attempt is logged,
// including failed ones. The handler is copied under the lock and called after the lock is
// released, and only on success, so it may call back into the device.
Status SimHidDevice::setReport(ReportType type, std::uint8_t reportID,
                               std::span<const std::uint8_t> bytes) {
  SentReport sent{type, reportID, Bytes(bytes.begin(), bytes.end()), Status::success};
  SentReportHandler handler;
  {
    std::lock_guard lock(mutex_);
    sent.status = bytes.empty() ? Status::badArgument : admit(SimHidOperation::setReport, true);
    sent_.push_back(sent);
    handler = sentHandler_;
  }
  if (sent.status == Status::success && handler) handler(*this, sent);
  return sent.status;
}

// Length 0 gives badArgument. The handler answers first; if it returns nothing, the stored report
// for this type and ID is used. A longer answer is cut to length: 8 stored bytes with length 4
// return the first 4. With no answer, the status is unsupported. The request is logged last, with
// its final status.
ReportResult SimHidDevice::getReport(ReportType type, std::uint8_t reportID, std::size_t length) {
  ReportResult result;
  GetReportHandler handler;
  std::optional<Bytes> stored;
  {
    std::lock_guard lock(mutex_);
    result.status = length == 0 ? Status::badArgument : admit(SimHidOperation::getReport, true);
    handler = getHandler_;
    // Keeps the last match; setStoredReport keeps at most one entry per type and ID.
    for (const auto& report : stored_)
      if (report.type == type && report.reportID == reportID) stored = report.bytes;
  }
  if (result.status == Status::success) {
    std::optional<Bytes> answer = handler ? handler(type, reportID, length) : std::nullopt;
    if (!answer) answer = std::move(stored);
    if (answer) {
      result.bytes = std::move(*answer);
      if (result.bytes.size() > length) result.bytes.resize(length);
    } else {
      result.status = Status::unsupported;
    }
  }
  // Relocked only to log; the handler ran unlocked.
  std::lock_guard lock(mutex_);
  requests_.push_back(ReportRequest{type, reportID, length, result.status});
  return result;
}

Subscription SimHidDevice::onInputReport(platform::hid::InputReportHandler handler) {
  return inputReports_.connect(std::move(handler));
}

void SimHidDevice::setSentReportHandler(SentReportHandler handler) {
  std::lock_guard lock(mutex_);
  sentHandler_ = std::move(handler);
}

void SimHidDevice::setGetReportHandler(GetReportHandler handler) {
  std::lock_guard lock(mutex_);
  getHandler_ = std::move(handler);
}

// Replaces any report already stored for the same type and ID.
void SimHidDevice::setStoredReport(ReportType type, std::uint8_t reportID, Bytes bytes) {
  std::lock_guard lock(mutex_);
  std::erase_if(stored_, [&](const StoredReport& report) {
    return report.type == type && report.reportID == reportID;
  });
  stored_.push_back(StoredReport{type, reportID, std::move(bytes)});
}

// The early check avoids queueing for a closed or removed device. The task holds only a weak
// reference, so a device destroyed first drops the report. It checks present and open again on the
// main queue, because either may change before the task runs, and it emits outside the lock.
void SimHidDevice::injectInputReport(std::uint8_t reportID, Bytes bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!present_ || !isOpenLocked()) return;
  }
  std::weak_ptr<SimHidDevice> weak = weak_from_this();
  mainQueue_->async([weak, report = InputReport{reportID, std::move(bytes)}] {
    auto device = weak.lock();
    if (!device) return;
    {
      std::lock_guard lock(device->mutex_);
      if (!device->present_ || !device->isOpenLocked()) return;
    }
    device->inputReports_.emit(report);
  });
}

void SimHidDevice::setProperty(const std::string& key, PropertyValue value) {
  std::lock_guard lock(mutex_);
  spec_.properties.insert_or_assign(key, std::move(value));
}

void SimHidDevice::removeProperty(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto it = spec_.properties.find(key); it != spec_.properties.end())
    spec_.properties.erase(it);
}

// Every element with this cookie is updated; an unknown cookie changes nothing.
void SimHidDevice::setElementValue(std::uint32_t cookie, std::int64_t newValue) {
  std::lock_guard lock(mutex_);
  for (auto& element : spec_.elements)
    if (element.element.cookie == cookie) element.value = newValue;
}

// A count of zero or less clears the failure for this operation; no count means the operation
// fails until cleared.
void SimHidDevice::fail(SimHidOperation operation, Status status, std::optional<int> times) {
  std::lock_guard lock(mutex_);
  auto& failure = failures_[static_cast<std::size_t>(operation)];
  if (times && *times <= 0) {
    failure.reset();
  } else {
    failure = Failure{status, times};
  }
}

void SimHidDevice::clearFailures() {
  std::lock_guard lock(mutex_);
  for (auto& failure : failures_) failure.reset();
}

std::vector<SentReport> SimHidDevice::sentReports() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<ReportRequest> SimHidDevice::reportRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void SimHidDevice::clearLogs() {
  std::lock_guard lock(mutex_);
  sent_.clear();
  requests_.clear();
}

int SimHidDevice::openCount() const {
  std::lock_guard lock(mutex_);
  return openCount_;
}

bool SimHidDevice::isOpen() const {
  std::lock_guard lock(mutex_);
  return isOpenLocked();
}

bool SimHidDevice::isPresent() const {
  std::lock_guard lock(mutex_);
  return present_;
}

// Makes later admit calls return noDevice; open counts are left as they are.
void SimHidDevice::markRemoved() {
  std::lock_guard lock(mutex_);
  present_ = false;
}

void SimHidDevice::addManagerOpen() {
  std::lock_guard lock(mutex_);
  ++managerOpens_;
}

// Never goes below zero.
void SimHidDevice::removeManagerOpen() {
  std::lock_guard lock(mutex_);
  if (managerOpens_ > 0) --managerOpens_;
}

// SimHidManager --------------------------------------------------------------------

SimHidManager::SimHidManager(std::shared_ptr<detail::SimHidRegistryState> registry,
                             std::shared_ptr<MainQueue> mainQueue)
    : registry_(std::move(registry)), mainQueue_(std::move(mainQueue)) {}

// Gives back the manager opens it holds, without posting removals.
SimHidManager::~SimHidManager() {
  for (const auto& device : opened_) device->removeManagerOpen();
}

void SimHidManager::setDeviceMatching(MatchingDictionary dictionary) {
  setDeviceMatchingMultiple({std::move(dictionary)});
}

// While the manager is open, new matching takes effect at once through reconcile; while it is
// closed, it is only stored until open.
void SimHidManager::setDeviceMatchingMultiple(std::vector<MatchingDictionary> dictionaries) {
  std::lock_guard lock(mutex_);
  matching_ = std::move(dictionaries);
  if (open_) reconcileLocked();
}

Subscription SimHidManager::onDeviceMatching(platform::hid::DeviceHandler handler) {
  return arrivals_.connect(std::move(handler));
}

Subscription SimHidManager::onDeviceRemoval(platform::hid::DeviceHandler handler) {
  return removals_.connect(std::move(handler));
}

// Counted failures work as in SimHidDevice::admit. On success every present matching device is
// added and its arrival posted; calling open again reconciles again without duplicates.
Status SimHidManager::open() {
  std::lock_guard lock(mutex_);
  if (openFailure_) {
    const Status status = *openFailure_;
    if (openFailureRemaining_ && --*openFailureRemaining_ <= 0) {
      openFailure_.reset();
      openFailureRemaining_.reset();
    }
    return status;
  }
  open_ = true;
  reconcileLocked();
  return Status::success;
}

// Drops the manager opens without posting removals.
Status SimHidManager::close() {
  std::lock_guard lock(mutex_);
  if (!open_) return Status::notOpen;
  open_ = false;
  for (const auto& device : opened_) device->removeManagerOpen();
  opened_.clear();
  return Status::success;
}

// The registry snapshot is taken before the manager mutex, so the two mutexes are not held
// together here. The result is filtered by matching whether or not the manager is open.
std::vector<DeviceRef> SimHidManager::copyDevices() const {
  const auto present = registry_->presentDevices();
  std::lock_guard lock(mutex_);
  std::vector<DeviceRef> result;
  for (const auto& device : present)
    if (matchesLocked(*device)) result.push_back(device);
  return result;
}

void SimHidManager::failOpen(Status status, std::optional<int> times) {
  std::lock_guard lock(mutex_);
  if (times && *times <= 0) {
    openFailure_.reset();
    openFailureRemaining_.reset();
    return;
  }
  openFailure_ = status;
  openFailureRemaining_ = times;
}

bool SimHidManager::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::optional<std::vector<MatchingDictionary>> SimHidManager::matching() const {
  std::lock_guard lock(mutex_);
  return matching_;
}

// Ignored while the manager is closed, for a device that does not match, or for one already in the
// list.
void SimHidManager::deviceArrived(const std::shared_ptr<SimHidDevice>& device) {
  std::lock_guard lock(mutex_);
  if (!open_ || !matchesLocked(*device)) return;
  if (std::find(opened_.begin(), opened_.end(), device) != opened_.end()) return;
  device->addManagerOpen();
  opened_.push_back(device);
  post(true, device);
}

// Only devices this manager had taken in are released and reported.
void SimHidManager::deviceRemoved(const std::shared_ptr<SimHidDevice>& device) {
  std::lock_guard lock(mutex_);
  auto it = std::find(opened_.begin(), opened_.end(), device);
  if (it == opened_.end()) return;
  device->removeManagerOpen();
  opened_.erase(it);
  post(false, device);
}

// With no matching set, nothing matches; otherwise a device matches when matches() accepts it for
// any one of the dictionaries.
bool SimHidManager::matchesLocked(const SimHidDevice& device) const {
  if (!matching_) return false;
  return std::any_of(matching_->begin(), matching_->end(),
                     [&](const auto& dictionary) { return matches(dictionary, device); });
}

// First drops the devices that no longer match and posts their removal. Then it adds the present
// matching devices not yet in the list and posts their arrival. It holds the manager mutex while
// presentDevices takes the registry mutex.
void SimHidManager::reconcileLocked() {
  for (auto it = opened_.begin(); it != opened_.end();) {
    if (matchesLocked(**it)) {
      ++it;
      continue;
    }
    (*it)->removeManagerOpen();
    post(false, *it);
    it = opened_.erase(it);
  }
  for (const auto& device : registry_->presentDevices()) {
    if (std::find(opened_.begin(), opened_.end(), device) != opened_.end()) continue;
    if (!matchesLocked(*device)) continue;
    device->addManagerOpen();
    opened_.push_back(device);
    post(true, device);
  }
}

// The manager is captured weakly and the device strongly, so handlers still get a disconnected
// device. A manager destroyed before the task runs drops the event.
void SimHidManager::post(bool arrival, std::shared_ptr<SimHidDevice> device) {
  std::weak_ptr<SimHidManager> weak = weak_from_this();
  mainQueue_->async([weak, arrival, device = std::move(device)] {
    auto manager = weak.lock();
    if (!manager) return;
    const DeviceRef handle = device;
    (arrival ? manager->arrivals_ : manager->removals_).emit(handle);
  });
}

// SimHidRegistry -------------------------------------------------------------------

SimHidRegistry::SimHidRegistry(std::shared_ptr<MainQueue> mainQueue)
    : mainQueue_(std::move(mainQueue)), state_(std::make_shared<detail::SimHidRegistryState>()) {}

SimHidRegistry::~SimHidRegistry() = default;

std::shared_ptr<platform::hid::Manager> SimHidRegistry::makeManager() {
  return makeSimManager();
}

// Registered only weakly; the caller's pointer keeps the manager alive.
std::shared_ptr<SimHidManager> SimHidRegistry::makeSimManager() {
  auto manager = std::make_shared<SimHidManager>(state_, mainQueue_);
  std::lock_guard lock(state_->mutex);
  state_->managers.push_back(manager);
  return manager;
}

// The device joins the list before managers are told, and the notification runs outside the
// registry mutex. A concurrent reconcile may already have taken it in, but deviceArrived skips
// devices already in the list.
std::shared_ptr<SimHidDevice> SimHidRegistry::connect(SimHidDeviceSpec spec) {
  auto device = std::make_shared<SimHidDevice>(std::move(spec), mainQueue_);
  {
    std::lock_guard lock(state_->mutex);
    state_->devices.push_back(device);
  }
  for (const auto& manager : state_->liveManagers()) manager->deviceArrived(device);
  return device;
}

// Disconnecting an unknown or already disconnected device does nothing. The device is marked
// removed before managers are told, so from then on its admit calls and pending input reports
// fail.
void SimHidRegistry::disconnect(const std::shared_ptr<SimHidDevice>& device) {
  {
    std::lock_guard lock(state_->mutex);
    auto it = std::find(state_->devices.begin(), state_->devices.end(), device);
    if (it == state_->devices.end()) return;
    state_->devices.erase(it);
  }
  device->markRemoved();
  for (const auto& manager : state_->liveManagers()) manager->deviceRemoved(device);
}

std::vector<std::shared_ptr<SimHidDevice>> SimHidRegistry::devices() const {
  return state_->presentDevices();
}

}  // namespace clikora::sim

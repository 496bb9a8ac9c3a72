// The transport's connection layer: finding the mouse's peripheral, connecting it,
// discovering its services and characteristics (kept per peripheral), turning on
// vendor notifications, and every Bluetooth event, on the transport's queue.
// Connections are never dropped from here: the mouse's input shares the link.
#include <algorithm>
#include <variant>

#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_transport.hpp"

namespace clikora {

namespace bt = platform::bluetooth;
using razer_bluetooth::batteryLevelUuid;
using razer_bluetooth::batteryServiceUuid;
using razer_bluetooth::vendorNotifyUuid;
using razer_bluetooth::vendorServiceUuid;
using razer_bluetooth::vendorWriteUuid;

namespace {

// Combines several lambdas into one callable, so std::visit can pick the handler by event type.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

bool isConnected(const bt::Peripheral& peripheral) {
  return peripheral.state() == bt::PeripheralState::connected;
}

}  // namespace

// Compares identifiers rather than objects, so a new object for the same mouse still counts as the
// current peripheral.
bool RazerBluetoothTransport::isCurrent(const bt::Peripheral& peripheral) const {
  return session_ && session_->peripheral->identifier() == peripheral.identifier();
}

// Locating ----------------------------------------------------------------------------------

void RazerBluetoothTransport::locatePeripheral() {
  // Searches the cheapest sources first and stops at the first usable candidate. These are the
  // current session's peripheral, then the cached session for the target identifier, then any
  // cached connected match, then the system's known and connected peripherals. A scan is the last
  // resort.
  if (!operationRunning() || !central_ || central_->state() != bt::ManagerState::poweredOn) return;
  const auto usable = [this](const bt::PeripheralRef& candidate) {
    return candidate && isConnected(*candidate) && matchesTarget(*candidate);
  };
  // The peripheral of the last operation, when it was for the same mouse.
  if (session_ && peripheralCacheKey_ == activeCacheKey_ && usable(session_->peripheral))
    return attach(session_->peripheral);
  if (targetIdentifier_) {
    if (auto it = peripheralSessions_.find(*targetIdentifier_);
        it != peripheralSessions_.end() && usable(it->second->peripheral))
      return attach(it->second->peripheral);
  }
  // Without a target identifier, matchesTarget falls back to names, so this picks the first cached
  // connected peripheral whose name fits.
  for (const auto& [identifier, session] : peripheralSessions_)
    if (usable(session->peripheral)) return attach(session->peripheral);

  // Ask the system: a known peripheral by identifier, connected or not, then the
  // connected ones that offer either service.
  std::vector<bt::PeripheralRef> known;
  if (targetIdentifier_) known = central_->retrievePeripherals({*targetIdentifier_});
  for (auto& connected :
       central_->retrieveConnectedPeripherals({batteryServiceUuid(), vendorServiceUuid()}))
    known.push_back(std::move(connected));
  for (const auto& candidate : known)
    if (candidate && matchesTarget(*candidate)) return attach(candidate);

  // Results of the scan arrive later as PeripheralDiscovered events, which call attach for a
  // matching peripheral while an operation runs.
  central_->scanForPeripherals({batteryServiceUuid(), vendorServiceUuid()});
}

// Name matching normalizes both sides and accepts either one containing the other. An empty name
// never matches.
bool RazerBluetoothTransport::matchesTarget(const bt::Peripheral& peripheral) const {
  // A known identifier names the mouse exactly; a name could also fit another
  // mouse of the same model.
  if (targetIdentifier_) return peripheral.identifier() == *targetIdentifier_;
  const std::string name = razer_bluetooth::normalized(peripheral.name().value_or(""));
  const std::string target = razer_bluetooth::normalized(targetName_);
  if (name.empty() || target.empty()) return false;
  return name.find(target) != std::string::npos || target.find(name) != std::string::npos;
}

void RazerBluetoothTransport::attach(const bt::PeripheralRef& peripheral) {
  // Stops the scan once a peripheral is chosen, so later discoveries do not attach another one
  // mid-operation.
  if (central_->isScanning()) central_->stopScan();
  auto& session = peripheralSessions_[peripheral->identifier()];
  if (!session || session->peripheral != peripheral) {
    // A new object for a known identifier replaces the old session: what was
    // found on the old object does not carry over.
    session = std::make_shared<RazerBluetoothPeripheralSession>();
    session->peripheral = peripheral;
    std::weak_ptr<RazerBluetoothTransport> weakSelf = weak_from_this();
    std::weak_ptr<bt::Peripheral> weakPeripheral = peripheral;
    // Both the transport and the peripheral are held weakly, so the subscription keeps neither
    // alive. Events arriving after either is gone are dropped.
    session->events = peripheral->onEvent([weakSelf, weakPeripheral](const bt::PeripheralEvent& e) {
      auto self = weakSelf.lock();
      auto source = weakPeripheral.lock();
      if (self && source) self->handlePeripheralEvent(source, e);
    });
  }
  session_ = session;
  // Records which target this peripheral was attached for, so the next locatePeripheral reuses it
  // only when the active cache key is the same.
  peripheralCacheKey_ = activeCacheKey_;
  // A connected peripheral goes straight to discovery or reads. Otherwise the phase is set to
  // locating, and only a PeripheralConnected event seen in that phase continues the operation.
  if (isConnected(*peripheral)) return prepareConnectedPeripheral(peripheral);
  phase_ = Phase::locating;
  central_->connect(peripheral);
}

// Discovery is skipped when the cached session already has every characteristic the pending work
// needs.
void RazerBluetoothTransport::prepareConnectedPeripheral(const bt::PeripheralRef& peripheral) {
  if (hasRequiredCharacteristics()) return beginReads();
  phase_ = Phase::discovering;
  peripheral->discoverServices({batteryServiceUuid(), vendorServiceUuid()});
}

// A DPI write or DPI read needs both vendor characteristics. A battery-only read can use either
// the standard battery characteristic or the vendor pair. With nothing requested, nothing is
// required.
bool RazerBluetoothTransport::hasRequiredCharacteristics() const {
  const bool vendorPair =
      session_->vendorWriteCharacteristic && session_->vendorNotifyCharacteristic;
  if (dpiWriteCompletion_ || readDPIRequested_) return vendorPair;
  if (!readBatteryRequested_) return true;
  return session_->batteryCharacteristic || vendorPair;
}

// A pending DPI write always uses the vendor channel. A battery read prefers the standard
// characteristic, and anything else left goes through vendor reads. With no work requested, the
// operation ends.
void RazerBluetoothTransport::beginReads() {
  if (dpiWriteCompletion_) return beginVendorReads();
  if (!session_) return finish();
  if (readBatteryRequested_ && session_->batteryCharacteristic) {
    phase_ = Phase::readingStandardBattery;
    return session_->peripheral->readValue(session_->batteryCharacteristic);
  }
  if (readBatteryRequested_ || readDPIRequested_) return beginVendorReads();
  finish();
}

// Vendor commands need notifications on the notify characteristic to receive replies. When they
// are already on, the enabling step is skipped. Otherwise a NotificationStateUpdated event
// continues or finishes the operation.
void RazerBluetoothTransport::beginVendorReads() {
  if (!session_ || !session_->vendorWriteCharacteristic || !session_->vendorNotifyCharacteristic)
    return finish();
  phase_ = Phase::enablingVendorNotifications;
  if (session_->vendorNotifyCharacteristic->isNotifying()) return beginVendorOperation();
  session_->peripheral->setNotifyValue(true, session_->vendorNotifyCharacteristic);
}

// Removes the cached session only when it holds this very object. An entry already replaced by a
// newer object for the same identifier is kept.
void RazerBluetoothTransport::invalidatePeripheralSession(const bt::PeripheralRef& peripheral) {
  if (auto it = peripheralSessions_.find(peripheral->identifier());
      it != peripheralSessions_.end() && it->second->peripheral == peripheral)
    peripheralSessions_.erase(it);
  if (session_ && session_->peripheral == peripheral) forgetCurrentPeripheral();
}

void RazerBluetoothTransport::invalidateAllPeripheralSessions() {
  peripheralSessions_.clear();
  forgetCurrentPeripheral();
}

// Clears pendingServiceUUIDs_ as well, so discovery callbacks from the forgotten peripheral cannot
// trigger beginReads.
void RazerBluetoothTransport::forgetCurrentPeripheral() {
  session_.reset();
  peripheralCacheKey_.reset();
  pendingServiceUUIDs_.clear();
}

// Events ------------------------------------------------------------------------------------

void RazerBluetoothTransport::handleCentralEvent(const bt::CentralEvent& event) {
  std::visit(Overloaded{
                 [this](const bt::StateUpdated& e) { stateUpdated(e.state); },
                 [this](const bt::PeripheralDiscovered& e) {
                   if (operationRunning() && e.peripheral && matchesTarget(*e.peripheral))
                     attach(e.peripheral);
                 },
                 [this](const bt::PeripheralConnected& e) {
                   // Only a connection the running operation waits for moves it on; a
                   // late or repeated report would restart steps already under way.
                   if (e.peripheral && isCurrent(*e.peripheral) && operationRunning() &&
                       phase_ == Phase::locating)
                     prepareConnectedPeripheral(e.peripheral);
                 },
                 [this](const bt::PeripheralConnectFailed& e) {
                   if (!e.peripheral) return;
                   // Whether the peripheral was current is read before invalidation, because
                   // invalidation resets session_ and isCurrent would then always be false.
                   const bool current = isCurrent(*e.peripheral);
                   invalidatePeripheralSession(e.peripheral);
                   if (current) finish();
                 },
                 [this](const bt::PeripheralDisconnected& e) {
                   if (!e.peripheral) return;
                   // A disconnect ends the operation only when it was running on this peripheral.
                   // Other peripherals just lose their cached session.
                   const bool current = isCurrent(*e.peripheral);
                   invalidatePeripheralSession(e.peripheral);
                   if (current && operationRunning()) finish();
                 },
             },
             event);
}

// Powered on resumes the search for the peripheral. Any state in which the radio cannot be used
// drops every cached session and ends the operation. An unknown state is waited out.
void RazerBluetoothTransport::stateUpdated(bt::ManagerState state) {
  switch (state) {
    case bt::ManagerState::poweredOn:
      return locatePeripheral();
    case bt::ManagerState::poweredOff:
    case bt::ManagerState::resetting:
    case bt::ManagerState::unsupported:
    case bt::ManagerState::unauthorized:
      invalidateAllPeripheralSessions();
      return finish();
    case bt::ManagerState::unknown:
      return;
  }
}

void RazerBluetoothTransport::handlePeripheralEvent(const bt::PeripheralRef& peripheral,
                                                    const bt::PeripheralEvent& event) {
  // Service changes are applied to any cached peripheral, even without a running operation, so
  // stale characteristics are not reused later.
  if (const auto* modified = std::get_if<bt::ServicesModified>(&event))
    return servicesModified(peripheral, *modified);
  // Everything else belongs to the running operation on the current peripheral.
  if (!operationToken_ || !isCurrent(*peripheral)) return;
  std::visit(Overloaded{
                 [&](const bt::ServicesDiscovered& e) { servicesDiscovered(peripheral, e.status); },
                 [&](const bt::CharacteristicsDiscovered& e) { characteristicsDiscovered(e); },
                 [&](const bt::ValueUpdated& e) { valueUpdated(e); },
                 [&](const bt::NotificationStateUpdated& e) {
                   if (phase_ != Phase::enablingVendorNotifications) return;
                   if (e.status == bt::Status::success && e.characteristic &&
                       e.characteristic->isNotifying())
                     return beginVendorOperation();
                   finish();
                 },
                 [&](const bt::ValueWritten& e) { vendorWriteAcknowledged(e.status); },
                 [](const bt::ServicesModified&) {},
             },
             event);
}

// Each wanted service gets its own characteristic discovery. pendingServiceUUIDs_ counts the
// outstanding ones, and beginReads runs only after the last one reports. If neither service is
// offered, the operation ends.
void RazerBluetoothTransport::servicesDiscovered(const bt::PeripheralRef& peripheral,
                                                 bt::Status status) {
  if (phase_ != Phase::discovering) return;
  if (status != bt::Status::success) return finish();
  std::vector<bt::ServiceRef> services;
  for (const auto& service : peripheral->services().value_or(std::vector<bt::ServiceRef>{}))
    if (service &&
        (service->uuid() == batteryServiceUuid() || service->uuid() == vendorServiceUuid()))
      services.push_back(service);
  pendingServiceUUIDs_.clear();
  for (const auto& service : services) pendingServiceUUIDs_.insert(service->uuid());
  if (services.empty()) return finish();
  for (const auto& service : services) {
    if (service->uuid() == batteryServiceUuid())
      peripheral->discoverCharacteristics({batteryLevelUuid()}, service);
    else
      peripheral->discoverCharacteristics({vendorWriteUuid(), vendorNotifyUuid()}, service);
  }
}

// A failed discovery still removes its service from the pending set, so one failing service does
// not leave the operation waiting forever.
void RazerBluetoothTransport::characteristicsDiscovered(
    const bt::CharacteristicsDiscovered& event) {
  if (phase_ != Phase::discovering || !event.service) return;
  if (event.status == bt::Status::success) {
    for (const auto& characteristic : event.service->characteristics()) {
      const auto uuid = characteristic->uuid();
      if (uuid == batteryLevelUuid())
        session_->batteryCharacteristic = characteristic;
      else if (uuid == vendorWriteUuid())
        session_->vendorWriteCharacteristic = characteristic;
      else if (uuid == vendorNotifyUuid())
        session_->vendorNotifyCharacteristic = characteristic;
    }
  }
  pendingServiceUUIDs_.erase(event.service->uuid());
  if (pendingServiceUUIDs_.empty()) beginReads();
}

void RazerBluetoothTransport::valueUpdated(const bt::ValueUpdated& event) {
  if (!event.characteristic) return;
  const auto uuid = event.characteristic->uuid();
  if (uuid == batteryLevelUuid()) {
    if (phase_ != Phase::readingStandardBattery) return;
    if (event.status == bt::Status::success)
      if (const auto percent = razer_bluetooth::standardBatteryPercent(event.value))
        batteryPercent_ = percent;
    // Falls back to the vendor channel when a DPI read is also wanted, or when the standard value
    // failed or could not be parsed. Example: a failed standard read with only battery requested
    // still tries the vendor battery command.
    if (readDPIRequested_ || !batteryPercent_) return beginVendorReads();
    return finish();
  }
  if (uuid == vendorNotifyUuid() && event.status == bt::Status::success)
    vendorNotification(event.value);
}

// Resets the characteristics of invalidated services in the cached session. The next
// prepareConnectedPeripheral then finds them missing and runs discovery again.
void RazerBluetoothTransport::servicesModified(const bt::PeripheralRef& peripheral,
                                               const bt::ServicesModified& event) {
  auto found = peripheralSessions_.find(peripheral->identifier());
  if (found == peripheralSessions_.end() || found->second->peripheral != peripheral) return;
  auto& session = *found->second;
  for (const auto& service : event.invalidatedServices) {
    if (!service) continue;
    if (service->uuid() == batteryServiceUuid()) session.batteryCharacteristic.reset();
    if (service->uuid() == vendorServiceUuid()) {
      session.vendorWriteCharacteristic.reset();
      session.vendorNotifyCharacteristic.reset();
    }
  }
}

}  // namespace clikora

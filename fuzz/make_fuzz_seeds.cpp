// Writes the seed corpora of the driver fuzz targets from the simulated mice:
// the transcripts of a full read and write against each mouse (also with the
// reply faults the simulated bus can make), and single replies and records.
// Usage: make_fuzz_seeds <fuzz/seeds directory>. Run by fuzz/make-seeds; the
// output is committed, so it only needs running again when a mouse changes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/task_queue.hpp"
#include "drivers/razer/bluetooth/razer_bluetooth_protocol.hpp"
#include "drivers/razer/razer_report.hpp"
#include "drivers/steelseries/steelseries_frames.hpp"
#include "hidpp_run.hpp"
#include "platform/sim/mice/sim_hidpp_mouse.hpp"
#include "platform/sim/mice/sim_razer_bluetooth_mouse.hpp"
#include "platform/sim/mice/sim_razer_mouse.hpp"
#include "platform/sim/mice/sim_steelseries_mouse.hpp"
#include "platform/sim/sim_hid.hpp"
#include "scripted_hid_device.hpp"
#include "steelseries_run.hpp"

namespace clikora::fuzz {
namespace {

namespace fs = std::filesystem;

// Runs every piece of work at once, so a simulated mouse's reply reaches the
// driver while its request is being sent, as the scripted device replays it.
class InlineMainQueue final : public MainQueue {
 public:
  void async(Work work) override { work(); }
  // The delay is ignored and the work runs before returning; the default-constructed WorkItem is
  // all the caller gets back.
  WorkItem asyncAfter(Delay, Work work) override {
    work();
    return {};
  }
  void sync(Work work) override { work(); }
  // Every caller counts as on the main queue, which matches sync and async running their work in
  // place.
  [[nodiscard]] bool isCurrent() const override { return true; }
};

// Creates the seed's subdirectory first, since the generators write into directories such as
// hidpp_replies that may not exist yet; trunc replaces a seed of the same name left by an earlier
// run.
void write(const fs::path& file, const Bytes& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A simulated HID device, a mouse behind it installed by `attach`, and a run of
// the driver against them, recorded as a script: the input reports that came
// while each report was sent.
Bytes recordRun(
    const platform::hid::PropertyMap& properties, std::uint8_t selector,
    const std::function<std::shared_ptr<void>(const std::shared_ptr<sim::SimHidDevice>&)>& attach,
    const std::function<void(const platform::hid::DeviceRef&, std::uint8_t)>& run) {
  // A fresh registry per recording, so no device or mouse carries over from one seed to the next.
  sim::SimHidRegistry registry(std::make_shared<InlineMainQueue>());
  const auto device = registry.connect({properties, {}, {}, {}});
  // Holding the returned pointer keeps whatever attach built (mouse, bus) alive for the whole run;
  // shared_ptr<void> lets each generator return its own type.
  const auto mouse = attach(device);
  std::map<std::size_t, std::vector<platform::hid::InputReport>> groups;
  // Each input report is filed under the latest sent report, the one whose send it arrived during:
  // after the second setReport, sentReports().size() is 2, so the report goes to groups[1]; one
  // arriving before any send goes to group 0.
  const auto recorder = device->onInputReport([&](const platform::hid::InputReport& report) {
    const std::size_t sent = device->sentReports().size();
    groups[sent == 0 ? 0 : sent - 1].push_back(report);
  });
  run(device, selector);
  // The script starts with the selector byte, the same shape as a fuzz input: selector first, then
  // one group per send.
  Bytes script{selector};
  const auto sent = device->sentReports();
  for (std::size_t index = 0; index < sent.size(); ++index) {
    // A refused send is written as the kRefuseSend flag with no reports, which ScriptedHidDevice
    // turns back into an ioError on replay.
    if (sent[index].status != platform::hid::Status::success) {
      script.push_back(kRefuseSend);
      continue;
    }
    // groups[index] inserts an empty group where nothing answered, so that send is written as a
    // flag byte of 0.
    appendGroup(script, groups[index]);
  }

  // The script must replay: the driver sends the same reports to the scripted device.
  InputReader replay(std::span(script).subspan(1));
  const auto scripted = std::make_shared<ScriptedHidDevice>(properties, replay);
  // The same run and selector against the scripted device; appendGroup keeps at most 3 reports of
  // at most 255 bytes per send, so a reply outside those limits would show up here as a different
  // send sequence.
  run(scripted, selector);
  std::vector<Bytes> expected;
  for (const auto& report : sent) expected.push_back(report.bytes);
  // main does not catch this, so generation stops at the first seed that does not replay, with
  // earlier seeds already on disk.
  if (scripted->sentReports() != expected)
    throw std::runtime_error(
        "a recorded run does not replay: " + std::to_string(scripted->sentReports().size()) +
        " reports sent, " + std::to_string(expected.size()) + " recorded");
  return script;
}

// Four records at a stride of 11 bytes (208, 219, 230, 241), each starting with the solid effect
// byte and then `red`; giving each profile its own `red` keeps the four profile sectors distinct.
Bytes profileSector(std::uint8_t red) {
  Bytes sector(255, 0x00);
  for (const std::size_t at : {208, 219, 230, 241}) {
    sector[at] = 0x01;  // solid
    sector[at + 1] = red;
    sector[at + 2] = 0x40;
    sector[at + 3] = 0x80;
  }
  return sim::withCRC(sector);
}

// A mouse with onboard profiles and two lighting zones that refuses lighting writes; sector 0 is
// the directory of 255-byte sectors naming profiles 1 to 4, and sectors 1 to 4 hold them.
sim::SimHidppMouseSpec onboardMouse() {
  sim::SimHidppMouseSpec spec;
  spec.features = {0x0003, 0x0005, 0x2202, 0x8061, 0x1004, 0x8070, 0x8100};
  spec.lightingZones = {sim::SimLightingZone{1, {0, 1, 3, 10}, Bytes(12, 0)},
                        sim::SimLightingZone{2, {1, 2, 10, 1}, Bytes(12, 0)}};
  spec.lightingCapabilities = 0x0003;
  spec.acceptsLightingWrites = false;
  spec.currentProfile = 2;
  spec.sectors = {{0, sim::directorySector(255, {1, 2, 3, 4})},
                  {1, profileSector(0x11)},
                  {2, profileSector(0x22)},
                  {3, profileSector(0x33)},
                  {4, profileSector(0x44)}};
  return spec;
}

void hidppReplies(const fs::path& out) {
  struct Seed {
    std::string name;
    sim::SimHidppMouseSpec spec;
    std::uint8_t flags;
    std::vector<sim::SimHidppFault> faults;
    // Only the receiver-slot seed sets this, together with kReceiverTarget, so the driver names
    // that mouse by the receiver.
    bool receiver = false;
  };
  sim::SimHidppMouseSpec battery;
  battery.features = {0x0003, 0x0005, 0x2201, 0x8060, 0x1001};
  sim::SimHidppMouseSpec unified;
  unified.features = {0x0003, 0x0005, 0x2202, 0x8061, 0x1000, 0x1004};
  using Fault = sim::SimReplyFault;
  // A spec of {} is the simulator's default mouse; each fault seed pairs one fault with a run
  // whose flags reach the faulted feature.
  const std::vector<Seed> seeds = {
      {"wired-read-and-write", {}, kWriteDPI | kWritePollingRate, {}},
      {"wired-voltage-battery", battery, kWriteDPI | kWritePollingRate, {}},
      {"wired-status-battery", unified, 0, {}},
      {"onboard-lighting", onboardMouse(), kWriteLighting, {}},
      {"receiver-slot", {}, kReceiverTarget | kWriteDPI, {}, true},
      {"error-replies", {}, kWriteDPI, {{Fault::errorReply, {}, 0x2202, {}, {}, 0x05}}},
      {"short-replies", {}, 0, {{Fault::shortReport, {}, 0x1004, {}, {}}}},
      {"long-replies", {}, 0, {{Fault::longReport, {}, 0x0005, {}, {}}}},
      {"late-replies", {}, 0, {{Fault::late, {}, 0x8061, {}, 1}}},
      {"wrong-software-id", {}, 0, {{Fault::wrongSoftwareID, {}, 0x0003, {}, 1}}},
  };
  for (const auto& seed : seeds) {
    const auto script = recordRun(
        hidppInterfaceProperties(), seed.flags,
        [&](const std::shared_ptr<sim::SimHidDevice>& device) -> std::shared_ptr<void> {
          auto mouse = std::make_shared<sim::SimHidppMouse>(seed.spec);
          // Behind a receiver the mouse sits in slot 1; otherwise it is wired straight to the
          // device.
          auto bus = seed.receiver ? sim::SimHidppBus::receiver(device, {{1, mouse}})
                                   : sim::SimHidppBus::wired(device, mouse);
          for (const auto& fault : seed.faults) bus->addFault(fault);
          // Returning the pair keeps both the mouse and its bus alive for the recorded run.
          return std::make_shared<std::pair<decltype(mouse), decltype(bus)>>(mouse, bus);
        },
        runHidpp);
    write(out / "hidpp_replies" / seed.name, script);
  }
}

void hidppOnboard(const fs::path& out) {
  const auto spec = onboardMouse();
  // Layout of the onboard seed: the description cut or padded to 16 bytes, the current-profile
  // byte, the directory sector, then one profile sector.
  Bytes seed = spec.onboardDescription;
  seed.resize(16, 0x00);
  seed.push_back(spec.currentProfile);
  const auto& directory = spec.sectors.at(0);
  seed.insert(seed.end(), directory.begin(), directory.end());
  // Map key 3 is the sector built by profileSector(0x33), not the current profile 2.
  const auto& profile = spec.sectors.at(3);
  seed.insert(seed.end(), profile.begin(), profile.end());
  write(out / "hidpp_onboard" / "four-profiles", seed);

  // The largest sectors a mouse may describe, one profile.
  Bytes large = {1, 4, 1, 1, 0, 0, 1, 0x10, 0x00};
  // Padded to the same 16-byte description as above, then a current-profile byte of 1, a 4096-byte
  // directory listing profile 1, and a 4096-byte zero profile with its CRC.
  large.resize(16, 0x00);
  large.push_back(1);
  const auto bigDirectory = sim::directorySector(4096, {1});
  large.insert(large.end(), bigDirectory.begin(), bigDirectory.end());
  const auto bigProfile = sim::withCRC(Bytes(4096, 0x00));
  large.insert(large.end(), bigProfile.begin(), bigProfile.end());
  write(out / "hidpp_onboard" / "largest-sectors", large);
}

void steelSeriesChannel(const fs::path& out) {
  struct Seed {
    std::string name;
    std::uint8_t selector;  // version - 1 in bits 0-1, DPI step in bits 2-3
    bool noise = false;
    // The 31 of the short-settings seed cuts the settings reply below the 64-byte report size.
    std::size_t settingsReplySize = 64;
  };
  // Worked selectors: 0x05 is version 1 + 1 = 2 with step bits 01, step 100; 0x0A is version 1 + 2
  // = 3 with step bits 10, step 50; 0x03 is version 4 with no step.
  const std::vector<Seed> seeds = {
      {"version1", 0x00},
      {"version2-step100", 0x05},
      {"version2-noise-before-reply", 0x05, true},
      {"version2-short-settings", 0x05, false, 31},
      {"version3", 0x02},
      {"version3-step50", 0x0A},
      {"version4", 0x03},
  };
  for (const auto& seed : seeds) {
    const auto script = recordRun(
        steelSeriesInterfaceProperties(), seed.selector,
        [&](const std::shared_ptr<sim::SimHidDevice>& device) -> std::shared_ptr<void> {
          // The simulated mouse takes its version from the same selector, so it speaks the
          // protocol the driver is configured for in runSteelSeries.
          auto mouse = std::make_shared<sim::SimSteelSeriesMouse>(
              device, static_cast<int>(steelSeriesVersion(seed.selector)));
          mouse->setNoiseBeforeReply(seed.noise);
          mouse->update([&](auto& state) { state.settingsReplySize = seed.settingsReplySize; });
          return mouse;
        },
        runSteelSeries);
    write(out / "steelseries_channel" / seed.name, script);
  }
}

// The vendor_reports target: a selector byte (modulo 3: HID++, Razer,
// SteelSeries; for HID++ the selector / 3 modulo 4 picks the decoder) and a report.
void vendorReports(const fs::path& out) {
  // Writes the selector byte, then the report. HID++ seeds use 0, 3, 6 and 9, all 0 modulo 3,
  // giving decoders 0 to 3 (9 / 3 = 3); Razer uses 1 and SteelSeries 2.
  const auto seed = [&](const std::string& name, std::uint8_t selector, const Bytes& report) {
    Bytes bytes{selector};
    bytes.insert(bytes.end(), report.begin(), report.end());
    write(out / "vendor_reports" / name, bytes);
  };
  auto reply = [](sim::SimHidppMouse& mouse, std::uint8_t feature, std::uint8_t function,
                  Bytes parameters) {
    // Asks the simulated mouse directly, without a bus; a missing answer becomes an empty reply.
    return mouse.answer(sim::request(0xFF, feature, function, std::move(parameters)))
        .value_or(Bytes{});
  };
  sim::SimHidppMouseSpec spec = onboardMouse();
  // Gives zone 0 a record with non-zero contents, so the lighting-zone seed is not all zeros.
  spec.lightingZones[0].record = {0, 1, 0x12, 0x34, 0x56, 0, 0, 0, 0, 0, 0, 0};
  sim::SimHidppMouse mouse(spec);
  const Bytes pingReply = reply(mouse, 0, 1, {0, 0, 0x5A});
  seed("hidpp-input-report", 0, pingReply);
  // Device name (feature 0x0005 at index 2), its first chunk without the header.
  const Bytes name = reply(mouse, 2, 1, {0});
  // Drops the first 4 bytes, the header, leaving the name chunk.
  seed("hidpp-device-name", 3, Bytes(name.begin() + 4, name.end()));
  // The DPI list of sensor 0 (feature 0x2202 at index 3), from its parameters on.
  const Bytes dpiList = reply(mouse, 3, 2, {0, 0, 0});
  // Keeps the DPI list from byte 7 on, its parameters.
  seed("hidpp-dpi-list", 6, Bytes(dpiList.begin() + 7, dpiList.end()));
  seed("hidpp-dpi-list-ranges", 6, {0x00, 0x64, 0xE0, 0x32, 0x0C, 0x80, 0x3E, 0x80, 0x00, 0x00});
  // A zone record of the colour-effects feature (0x8070 at index 6).
  const Bytes zone = reply(mouse, 6, 14, {0});
  seed("hidpp-lighting-zone", 9, Bytes(zone.begin() + 4, zone.end()));

  // The Razer simulator answers from this state: three stages, the current DPI of 1600 and a raw
  // battery value.
  sim::detail::SimRazerMouseShared razer;
  razer.state.stages = {{1, 800, 800}, {2, 1600, 1600}, {3, 3200, 3200}};
  razer.state.stageCount = 3;
  razer.state.batteryRaw = 0xB3;
  razer.state.dpi = 1600;
  const std::vector<std::pair<std::string, razer::Command>> razerReads = {
      {"razer-battery", razer::batteryRead},
      {"razer-dpi", razer::dpiRead},
      {"razer-polling-rate", razer::pollingRateRead},
      {"razer-stage-table", razer::stageTableRead}};
  for (const auto& [label, command] : razerReads) {
    const auto request = razer::makeRequest(0x1F, command, {});
    // Each read is answered from the state above and stored whole under selector 1.
    seed(label, 1, razer.answer(Bytes(request.begin(), request.end())).value_or(Bytes{}));
  }

  // Only versions 2 and 3 get a settings seed; the request is the version's report size, all zero
  // but the settings command at byte 1.
  for (const int version : {2, 3}) {
    sim::detail::SimSteelSeriesMouseShared steelSeries;
    steelSeries.version = version;
    steelSeries.state.activeStage = 1;
    Bytes request(steelseries::reportSize(version), 0x00);
    request[1] = steelseries::settingsCommand(version);
    seed("steelseries-settings-v" + std::to_string(version), 2,
         steelSeries.handle(request).value_or(Bytes{}));
  }
}

// The razer_bluetooth_replies target: the request id, then frames, each a length
// byte and that many bytes.
void razerBluetoothReplies(const fs::path& out) {
  using Layout = sim::SimRazerBluetoothReplyLayout;
  using Mouse = sim::SimRazerBluetoothMouse;
  struct Seed {
    std::string name;
    sim::SimRazerBluetoothKey key;
    Layout layout;
    std::vector<Bytes> leading;
  };
  const std::vector<Seed> seeds = {
      {"battery-separate-frames", Mouse::batteryKey, Layout::separateFrames, {}},
      {"battery-inline", Mouse::batteryKey, Layout::inlinePayload, {}},
      {"stage-table-separate-frames", Mouse::stageReadKey, Layout::separateFrames, {}},
      {"stage-table-inline", Mouse::stageReadKey, Layout::inlinePayload, {}},
      {"stage-table-after-another-reply",
       Mouse::stageReadKey,
       Layout::separateFrames,
       {{0x30, 0x01, 0, 0, 0, 0, 0, 0x02}, {0xCC}}},
      {"unknown-command", {0x0B, 0x85, 0x01, 0x00}, Layout::separateFrames, {}},
  };
  for (const auto& seed : seeds) {
    sim::detail::SimRazerBluetoothMouseShared mouse;
    mouse.layout = seed.layout;
    mouse.leadingFrames = seed.leading;
    // The same request id for every seed; it is the first byte, the id the fuzz target passes to
    // replyPayload.
    const std::uint8_t id = 0x31;
    Bytes bytes{id};
    // Each frame the mouse answers with, leading frames included, is written as a length byte and
    // its bytes, the framing the razer_bluetooth_replies target reads.
    for (const auto& frame : mouse.answer({id, seed.key, {}})) {
      bytes.push_back(static_cast<std::uint8_t>(frame.size()));
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    write(out / "razer_bluetooth_replies" / seed.name, bytes);
  }
}

}  // namespace
}  // namespace clikora::fuzz

int main(int argc, char** argv) {
  // Anything other than exactly one argument is a usage error and exits with 2.
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds <seeds directory>\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // Each generator writes its own subdirectory of `out`.
  clikora::fuzz::hidppReplies(out);
  clikora::fuzz::hidppOnboard(out);
  clikora::fuzz::steelSeriesChannel(out);
  clikora::fuzz::vendorReports(out);
  clikora::fuzz::razerBluetoothReplies(out);
  return 0;
}

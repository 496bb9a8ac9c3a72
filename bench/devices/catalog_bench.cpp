// Decoding the device catalog and looking up a device in it, for catalogs of
// 10, 1 000 and 10 000 rows. Lookups scan the whole catalog by design, so their
// cost grows with the row count.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "devices/device_catalog.hpp"
#include "platform/sim/sim_hid.hpp"
#include "platform/sim/virtual_scheduler.hpp"

namespace clikora {
namespace {

// Writes `value` as "0x" and at least four uppercase hex digits, e.g. 10 gives "0x000A" and 10000
// gives "0x2710"; 24 chars hold "0x", sixteen digits and the terminator.
std::string hex(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
  return text;
}

// A catalog of three families and `rows` rows with distinct product ids.
std::string catalogDocument(std::int64_t rows) {
  // The three families come first; the rows are appended into the "devices" array that this text
  // leaves open.
  std::string document = R"({"schemaVersion":2,"protocolFamilies":[
    {"id":"logitech","driver":"logitech-hidpp","supportLevel":"experimental",
     "match":{"bus":"usb","vendorID":"0x046D","primaryUsagePage":"0xFF00","minimumOutputReportSize":20}},
    {"id":"razer","driver":"razer-vendor-90","match":{"bus":"usb","vendorID":"0x1532","featureReportSize":90},
     "pollingRateOptions":[125,500,1000],"transactionID":"0xFF"},
    {"id":"steelseries","driver":"steelseries","match":{"bus":"usb","vendorID":"0x1038"}}],"devices":[)";
  for (std::int64_t index = 0; index < rows; ++index) {
    // A comma goes before every row but the first, so 0 rows leave an empty array.
    if (index > 0) document += ",";
    // Every row shares the razer vendor and driver and differs only in its id, name and productID,
    // so row `index` carries productID hex(index).
    document +=
        R"({"id":"row-)" + std::to_string(index) + R"(","name":"Mouse )" + std::to_string(index) +
        R"(","driver":"razer-vendor-90","supportLevel":"experimental","match":{"bus":"usb","vendorID":"0x1532","productID":")" +
        hex(index) +
        R"("},"pollingRateOptions":[125,500,1000],"transactionID":"0x3F","dpiRange":{"minimum":100,"maximum":20000,"step":50}})";
  }
  // Closes the "devices" array and the root object.
  return document + "]}";
}

void BM_DecodeCatalog(benchmark::State& state) {
  // Built once, outside the timed loop, so only decoding is timed.
  const auto document = catalogDocument(state.range(0));
  for (auto _ : state) {
    auto catalog = DeviceCatalog::decode(document);
    benchmark::DoNotOptimize(catalog);
  }
  // Bytes per iteration times iterations lets the library report decode throughput in bytes per
  // second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(document.size()));
}
BENCHMARK(BM_DecodeCatalog)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One device-list lookup for a mouse: its row, its family and its support level.
void BM_MatchDevice(benchmark::State& state) {
  const auto catalog = DeviceCatalog::decode(catalogDocument(state.range(0)));
  if (!catalog) {
    state.SkipWithError("catalog does not decode");
    return;
  }
  sim::VirtualScheduler scheduler;
  sim::SimHidRegistry registry(scheduler.mainQueue());
  sim::SimHidDeviceSpec spec;
  // A mouse whose ProductID is half the row count: with 1000 rows it is 500, the same id as
  // row-500 ("0x01F4"), so it sits mid-catalog; vendor 0x1532 and report size 90 are the razer
  // family's match values.
  spec.properties = {{"Transport", std::string("USB")},
                     {"VendorID", std::int64_t{0x1532}},
                     {"ProductID", state.range(0) / 2},
                     {"MaxFeatureReportSize", std::int64_t{90}},
                     {"LocationID", std::int64_t{0x14100000}}};
  const auto device = registry.connect(spec);
  for (auto _ : state) {
    auto row = catalog->deviceDefinition(*device);
    auto family = catalog->protocolFamily(*device);
    // The support level is asked for with the row just found and the razer family's driver name.
    auto level = catalog->supportLevel(row, std::string("razer-vendor-90"));
    benchmark::DoNotOptimize(row);
    benchmark::DoNotOptimize(family);
    benchmark::DoNotOptimize(level);
  }
}
BENCHMARK(BM_MatchDevice)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ProtocolMatchingDictionaries(benchmark::State& state) {
  const auto catalog = DeviceCatalog::decode(catalogDocument(state.range(0)));
  for (auto _ : state) {
    // Rebuilt from the decoded catalog on every iteration, so the time covers the whole
    // derivation.
    auto dictionaries = catalog->protocolMatchingDictionaries();
    benchmark::DoNotOptimize(dictionaries);
  }
}
BENCHMARK(BM_ProtocolMatchingDictionaries)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clikora

// What the whole program costs a desktop: it starts the real clikora (offscreen,
// with config and runtime folders of its own), times the launch up to its
// "running" line, lets it settle, and then watches it idle. Printed per run:
// wake-ups per second per thread (voluntary context switches), resident (RSS) and
// proportional (PSS) memory. Figures only; nothing here passes or fails on them.
// The X11 runs give the program an X server of its own (Xvfb) and a session bus
// of its own, without a tray or with the XEmbed tray wmsystemtray.
//
//   bench_app [--settle_ms=N] [--window_ms=N] [benchmark flags]
//   bench_app --window_ms=60000 --benchmark_filter=Simulated   (the idle figures)

#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"

namespace clikora {
namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::chrono::milliseconds settleTime{3000};
std::chrono::milliseconds watchWindow{10'000};
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kExitLimit = std::chrono::seconds(5);

// The first number on the line of a /proc file that starts with `key`.
std::optional<long long> procField(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream values(line.substr(key.size()));
    long long value = 0;
    if (values >> value) return value;
  }
  return std::nullopt;
}

struct ThreadSample {
  std::string name;
  long long switches = 0;
};

// Voluntary context switches of each thread of `pid`, by thread id.
std::map<std::string, ThreadSample> sampleThreads(pid_t pid) {
  std::map<std::string, ThreadSample> threads;
  const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    ThreadSample sample;
    std::ifstream(task.path() / "comm") >> sample.name;
    sample.switches = procField(task.path() / "status", "voluntary_ctxt_switches:").value_or(0);
    threads[task.path().filename().string()] = sample;
  }
  return threads;
}

// `entries` with `entry` in place of any entry of the same name.
std::vector<std::string> withEntry(std::vector<std::string> entries, const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  std::erase_if(entries, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
  entries.push_back(entry);
  return entries;
}

// An X server and a session bus of the program's own, with an XEmbed tray or none.
class X11Desktop {
 public:
  explicit X11Desktop(bool withTray) {
    // The first display number nobody uses.
    for (int number = 90; number < 200 && display_.empty(); ++number) {
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
          !fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        display_ = ":" + std::to_string(number);
    }
    if (display_.empty()) return;
    server_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", display_, "-nolisten", "tcp",
                                             "-screen", "0", "1280x800x24"},
                    std::vector<std::string>{});
    const fs::path socket = "/tmp/.X11-unix/X" + display_.substr(1);
    for (int tries = 0; tries < 100 && !fs::exists(socket) && server_->isAlive(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bus_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                          "--print-address=1"},
                 std::vector<std::string>{});
    if (!fs::exists(socket) || !bus_->waitForOutput("\n", std::chrono::seconds(10))) return;
    busAddress_ = bus_->output().substr(0, bus_->output().find('\n'));
    if (withTray) {
      tray_.emplace(std::vector<std::string>{"/usr/bin/wmsystemtray", "--non-wmaker"},
                    std::vector<std::string>{"DISPLAY=" + display_});
      // Its selection taken before the program starts.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (!tray_->isAlive()) return;
    }
    ready_ = true;
  }

  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] std::vector<std::string> environment(std::vector<std::string> entries) const {
    entries = withEntry(std::move(entries), "QT_QPA_PLATFORM=xcb");
    entries = withEntry(std::move(entries), "DISPLAY=" + display_);
    return withEntry(std::move(entries), "DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
  }

 private:
  std::string display_;
  std::string busAddress_;
  std::optional<testing::ChildProcess> server_;
  std::optional<testing::ChildProcess> bus_;
  std::optional<testing::ChildProcess> tray_;
  bool ready_ = false;
};

enum class Screen { offscreen, x11WithoutTray, x11WithXEmbedTray };

void runProgram(benchmark::State& state, const char* mode,
                const std::vector<std::string>& arguments, Screen screen = Screen::offscreen) {
  for (auto _ : state) {
    const testing::ProgramFolders folders(fs::temp_directory_path() /
                                          ("clikora-bench-" + std::to_string(::getpid())));
    std::optional<X11Desktop> desktop;
    if (screen != Screen::offscreen) {
      desktop.emplace(screen == Screen::x11WithXEmbedTray);
      if (!desktop->ready()) {
        state.SkipWithError("no Xvfb, session bus or wmsystemtray here");
        break;
      }
    }
    {
      const auto launched = SteadyClock::now();
      testing::ChildProcess program(
          arguments, desktop ? desktop->environment(folders.environment()) : folders.environment());
      if (!program.started() || !program.waitForOutput("Clikora is running", kStartLimit)) {
        state.SkipWithError(("no running line: " + program.output()).c_str());
        break;
      }
      const std::chrono::duration<double> startup = SteadyClock::now() - launched;
      state.SetIterationTime(startup.count());

      std::this_thread::sleep_for(settleTime);
      const auto before = sampleThreads(program.pid());
      const auto windowStart = SteadyClock::now();
      std::this_thread::sleep_for(watchWindow);
      const auto after = sampleThreads(program.pid());
      const std::chrono::duration<double> window = SteadyClock::now() - windowStart;

      const fs::path process = fs::path("/proc") / std::to_string(program.pid());
      const double rssMB =
          static_cast<double>(procField(process / "status", "VmRSS:").value_or(0)) / 1024.0;
      const double pssMB =
          static_cast<double>(procField(process / "smaps_rollup", "Pss:").value_or(0)) / 1024.0;
      double total = 0;
      std::printf("%s: wake-ups per second per thread over %.1f s\n", mode, window.count());
      for (const auto& [id, sample] : after) {
        const auto earlier = before.find(id);
        const long long start = earlier == before.end() ? 0 : earlier->second.switches;
        const double perSecond = static_cast<double>(sample.switches - start) / window.count();
        total += perSecond;
        std::printf("  %-16s %8.2f\n", sample.name.c_str(), perSecond);
      }
      std::printf("  %-16s %8.2f   RSS %.1f MB   PSS %.1f MB   launch to running %.0f ms\n",
                  "all threads", total, rssMB, pssMB, startup.count() * 1000.0);
      state.counters["wakeups_per_s"] = total;
      state.counters["threads"] = static_cast<double>(after.size());
      state.counters["rss_MB"] = rssMB;
      state.counters["pss_MB"] = pssMB;
      // Asked to quit as a session would; killed when it has not ended by then.
      program.signal(SIGTERM);
      program.waitForExit(kExitLimit);
    }
  }
}

void BM_IdleLinux(benchmark::State& state) {
  runProgram(state, "default Linux mode", {CLIKORA_EXECUTABLE});
}
void BM_IdleSimulated(benchmark::State& state) {
  runProgram(state, "--simulate", {CLIKORA_EXECUTABLE, "--simulate"});
}
void BM_IdleSimulatedX11WithoutTray(benchmark::State& state) {
  runProgram(state, "--simulate on X11 without a tray", {CLIKORA_EXECUTABLE, "--simulate"},
             Screen::x11WithoutTray);
}
void BM_IdleSimulatedX11WithXEmbedTray(benchmark::State& state) {
  runProgram(state, "--simulate on X11 with an XEmbed tray", {CLIKORA_EXECUTABLE, "--simulate"},
             Screen::x11WithXEmbedTray);
}

// One launch each; the time shown is the launch up to the "running" line.
BENCHMARK(BM_IdleLinux)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSimulated)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSimulatedX11WithoutTray)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSimulatedX11WithXEmbedTray)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Takes this program's own flags off the command line before the library sees it.
void readOwnFlags(int& argc, char** argv) {
  int kept = 1;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument.rfind("--settle_ms=", 0) == 0) {
      settleTime = std::chrono::milliseconds(std::atoll(argument.c_str() + 12));
    } else if (argument.rfind("--window_ms=", 0) == 0) {
      watchWindow = std::chrono::milliseconds(std::atoll(argument.c_str() + 12));
    } else {
      argv[kept++] = argv[index];
    }
  }
  argc = kept;
}

}  // namespace
}  // namespace clikora

int main(int argc, char** argv) {
  clikora::readOwnFlags(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

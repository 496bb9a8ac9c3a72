// What the whole program costs a desktop: it starts the real clikora (offscreen,
// with config and runtime folders of its own), times the launch up to its
// "running" line, lets it settle, and then watches it idle. Printed per run:
// wake-ups per second per thread (voluntary context switches), resident (RSS) and
// proportional (PSS) memory. Figures only; nothing here passes or fails on them.
//
//   bench_app [--settle_ms=N] [--window_ms=N] [benchmark flags]

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

extern char** environ;

namespace clikora {
namespace {

using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::chrono::milliseconds settleTime{3000};
std::chrono::milliseconds watchWindow{10'000};
constexpr auto kStartLimit = std::chrono::seconds(60);

// The program, started with its output on a pipe; killed when it is still running
// at the end.
class Launched {
 public:
  Launched(const std::vector<std::string>& arguments, const fs::path& root) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(), "HOME=" + (root / "home").string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const std::string name = text.substr(0, text.find('='));
      if (name != "QT_QPA_PLATFORM" && name != "XDG_RUNTIME_DIR" && name != "XDG_CONFIG_HOME" &&
          name != "HOME")
        environment.push_back(text);
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
  }
  ~Launched() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      for (int tries = 0; tries < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    if (output_ >= 0) ::close(output_);
  }
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& output() const { return text_; }

  // Reads output until it holds `text`; false when the limit passes first or the
  // program ends.
  bool waitForOutput(const std::string& text, SteadyClock::duration limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (text_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return false;
      pollfd descriptor{output_, POLLIN, 0};
      if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(output_, buffer, sizeof buffer);
      if (count <= 0) return false;
      text_.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string text_;
};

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

void runProgram(benchmark::State& state, const char* mode,
                const std::vector<std::string>& arguments) {
  for (auto _ : state) {
    const fs::path root =
        fs::temp_directory_path() / ("clikora-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"runtime", "config", "home"}) fs::create_directories(root / folder);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    {
      const auto launched = SteadyClock::now();
      Launched program(arguments, root);
      if (program.pid() <= 0 || !program.waitForOutput("Clikora is running", kStartLimit)) {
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
    }
    fs::remove_all(root);
  }
}

void BM_IdleLinux(benchmark::State& state) {
  runProgram(state, "default Linux mode", {CLIKORA_EXECUTABLE});
}
void BM_IdleSimulated(benchmark::State& state) {
  runProgram(state, "--simulate", {CLIKORA_EXECUTABLE, "--simulate"});
}

// One launch each; the time shown is the launch up to the "running" line.
BENCHMARK(BM_IdleLinux)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSimulated)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

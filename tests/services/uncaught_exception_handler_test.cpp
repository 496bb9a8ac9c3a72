#include "services/uncaught_exception_handler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "services/call_stack.hpp"
#include "services/exception_report.hpp"

// Outside any anonymous namespace, so that the exported symbol names show up in
// the call stack.
[[gnu::noinline]] std::vector<std::string> callStackProbe() {
  auto lines = clikora::currentCallStackSymbols();
  asm volatile("" ::: "memory");  // keeps this call from becoming a tail call
  return lines;
}

[[gnu::noinline]] void throwFromDeepInside() {
  throw std::runtime_error("disk on fire");
}

namespace clikora {
namespace {

TEST(CallStack, LinesHaveTheFrameFormAndNameTheirFunctions) {
  const std::vector<std::string> lines = callStackProbe();
  ASSERT_GE(lines.size(), 3u);
  bool sawProbe = false;
  for (const auto& line : lines) {
    const json::Value frame = exception_report::parseStackSymbol(line);
    EXPECT_NE(frame["filename"], "unknown") << line;
    EXPECT_THAT(frame["function"].get<std::string>(), ::testing::HasSubstr(" + ")) << line;
    if (line.find("callStackProbe") != std::string::npos) {
      sawProbe = true;
      EXPECT_EQ(frame["filename"], "services_tests") << line;
    }
  }
  EXPECT_TRUE(sawProbe);
  // The capture itself is innermost (a sanitizer may add its own frame before it).
  EXPECT_TRUE(lines[0].find("currentCallStackSymbols") != std::string::npos ||
              lines[1].find("currentCallStackSymbols") != std::string::npos)
      << lines[0];
}

TEST(DescribeCurrentException, NamesTheExceptionAndItsMessage) {
  EXPECT_EQ(describeCurrentException(), std::nullopt);
  try {
    throw std::out_of_range("index 7");
  } catch (...) {
    const auto described = describeCurrentException();
    ASSERT_TRUE(described);
    EXPECT_EQ(described->name, "std::out_of_range");
    EXPECT_EQ(described->reason, "index 7");
    EXPECT_FALSE(described->callStackSymbols.empty());
  }
  try {
    throw 42;
  } catch (...) {
    const auto described = describeCurrentException();
    ASSERT_TRUE(described);
    EXPECT_EQ(described->name, "int");
    EXPECT_EQ(described->reason, std::nullopt);
  }
}

void writeError(const std::string& text) {
  const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
  (void)written;
}

// In a child process: an earlier handler, ours over it, then an exception that
// nothing catches.
void crashWithChainedHandlers() {
  std::set_terminate([] {
    writeError("[earlier handler ran]");
    _exit(7);
  });
  installUncaughtExceptionHandler([](const UncaughtException& exception) {
    bool sawThrower = false;
    for (const auto& line : exception.callStackSymbols)
      if (line.find("throwFromDeepInside") != std::string::npos) sawThrower = true;
    writeError("[reported " + exception.name + " " + exception.reason.value_or("-") +
               (sawThrower ? " at the throw" : " elsewhere") + "]");
  });
  // A second installation changes nothing.
  if (installUncaughtExceptionHandler([](const UncaughtException&) { writeError("[second]"); }))
    writeError("[installed twice]");
  // Nothing on that thread catches it, so the stack is still whole at the terminate.
  std::thread(throwFromDeepInside).join();
}

TEST(UncaughtExceptionHandlerDeathTest, ReportsThenHandsOverToTheEarlierHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      crashWithChainedHandlers(), ::testing::ExitedWithCode(7),
      "\\[reported std::runtime_error disk on fire at the throw\\]\\[earlier handler ran\\]");
}

}  // namespace
}  // namespace clikora

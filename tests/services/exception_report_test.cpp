/*
 * Unit tests for the helpers that build exception entries. truncated cuts text to 1024
 * user-perceived characters. parseStackSymbol turns one backtrace line into a frame object of
 * filename, function, in_app and platform. framesFromCallStack lists those frames outermost first.
 * entry assembles type, value and mechanism, adding a stacktrace only when frames exist. Further
 * checks cover level strings and type-name cleanup.
 */
#include "services/exception_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace clikora {
namespace {

using exception_report::parseStackSymbol;
using exception_report::truncated;

// Steps one byte past each match start, so overlapping occurrences are counted too.
std::size_t countOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ExceptionReport, TruncationCountsUserPerceivedCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string combiningE = "e\xCC\x81";  // e + combining acute: one character
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man ZWJ woman
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators
  // Each limit is 1024 characters, not bytes. 1100 "e" plus combining mark pairs keep 1024 pairs,
  // which is 2048 code points. With 1023 'x' and then a marked "e", the mark stays with its letter
  // to make the 1024th character, and "yz" is dropped. Bytes that are not valid UTF-8 count one
  // character each.
  const Case cases[] = {
      {"2000 ASCII characters", std::string(2000, 'a'), std::string(1024, 'a')},
      {"exactly 1024", std::string(1024, 'b'), std::string(1024, 'b')},
      {"1025", std::string(1025, 'c'), std::string(1024, 'c')},
      {"empty", "", ""},
      {"two-byte characters", repeat("\xC3\xA9", 1500), repeat("\xC3\xA9", 1024)},
      {"combining marks stay with their letter", repeat(combiningE, 1100),
       repeat(combiningE, 1024)},
      {"joined emoji count once", repeat(family, 1030), repeat(family, 1024)},
      {"flags count once", repeat(flag, 1025), repeat(flag, 1024)},
      {"a mark after the cut goes with its letter", std::string(1023, 'x') + combiningE + "yz",
       std::string(1023, 'x') + combiningE},
      {"invalid bytes count one each", std::string(1030, '\xFF'), std::string(1024, '\xFF')},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(truncated(testCase.text), testCase.expected);
  }
  // Confirms that exactly 1024 marks survive, so no mark is split from its letter or lost.
  EXPECT_EQ(countOf(truncated(repeat(combiningE, 1100)), "\xCC\x81"), 1024u);
}

TEST(ExceptionReport, StackLinesParseIntoFrames) {
  struct Case {
    const char* line;
    const char* filename;
    const char* function;
    bool inApp;
  };
  // A line splits on spaces into index, module, address and symbol, and runs of spaces inside the
  // symbol shrink to one. in_app depends on the module name and is case-sensitive, since
  // lower-case "clikora" is false. A line without a symbol, or one split by tabs, falls back to
  // filename "unknown" with the whole line as function. A blank line gives an empty function.
  const Case cases[] = {
      {"3   Clikora      0x0000000100a1b2c3   MouseInterceptor.start + 412", "Clikora",
       "MouseInterceptor.start + 412", true},
      {"  3    Clikora  0x01    clikora::Foo::bar(int,   char)   +   7  \n", "Clikora",
       "clikora::Foo::bar(int, char) + 7", true},
      {"12  libc.so.6                         0x00007f0000001234 __libc_start_main + 128",
       "libc.so.6", "__libc_start_main + 128", false},
      {"0   Clikora-debug 0x1 main + 1", "Clikora-debug", "main + 1", true},
      {"0   com.orvane.Presswick.helper 0x1 run + 2", "com.orvane.Presswick.helper", "run + 2",
       true},
      {"0   clikora 0x1 main + 1", "clikora", "main + 1", false},
      {"1 Clikora 0x0000000100a1b2c3", "unknown", "1 Clikora 0x0000000100a1b2c3", false},
      {"   \n", "unknown", "", false},
      {"0\tClikora\t0x1\tmain + 1", "unknown", "0\tClikora\t0x1\tmain + 1", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.line);
    const json::Value frame = parseStackSymbol(testCase.line);
    EXPECT_EQ(frame, (json::Value{{"filename", testCase.filename},
                                  {"function", testCase.function},
                                  {"in_app", testCase.inApp},
                                  {"platform", "cocoa"}}));
  }
}

TEST(ExceptionReport, FramesAreListedOutermostFirst) {
  const std::vector<std::string> innermostFirst = {
      "0 Clikora 0x1 inner + 1", "1 Clikora 0x2 middle + 2", "2 libc.so.6 0x3 outer + 3"};
  // The input is innermost first, and the output is reversed.
  const auto frames = exception_report::framesFromCallStack(innermostFirst);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]["function"], "outer + 3");
  EXPECT_EQ(frames[2]["function"], "inner + 1");
}

TEST(ExceptionReport, EntryHasAStacktraceOnlyWithFrames) {
  // Without frames there is no "stacktrace" key, and the dump keeps insertion order: type, value,
  // mechanism.
  EXPECT_EQ(
      exception_report::entry("EventTapError", "failed", true, {}).dump(),
      R"({"type":"EventTapError","value":"failed","mechanism":{"type":"generic","handled":true}})");
  const auto frames = exception_report::framesFromCallStack({"0 Clikora 0x1 f + 1"});
  const json::Value withFrames = exception_report::entry("T", "v", false, frames);
  EXPECT_EQ(withFrames["mechanism"]["handled"], false);
  EXPECT_EQ(withFrames["stacktrace"]["type"], "raw");
  EXPECT_EQ(withFrames["stacktrace"]["frames"], json::Value(frames));
}

TEST(ExceptionReport, LevelsAndTypeNames) {
  // Each level survives a round trip through its string form.
  for (auto level :
       {PostHogExceptionLevel::error, PostHogExceptionLevel::warning, PostHogExceptionLevel::fatal})
    EXPECT_EQ(postHogExceptionLevelFromString(toString(level)), level);
  // Parsing is case-sensitive, and unknown names give std::nullopt.
  EXPECT_EQ(postHogExceptionLevelFromString("Fatal"), std::nullopt);
  EXPECT_EQ(postHogExceptionLevelFromString("critical"), std::nullopt);

  EXPECT_EQ(exception_report::unqualifiedTypeName("std::runtime_error"), "runtime_error");
  // Only qualifiers outside template arguments are dropped: "ns::Wrapper<std::string, a::B>" keeps
  // its arguments whole.
  EXPECT_EQ(exception_report::unqualifiedTypeName("std::filesystem::__cxx11::filesystem_error"),
            "filesystem_error");
  EXPECT_EQ(exception_report::unqualifiedTypeName("ns::Wrapper<std::string, a::B>"),
            "Wrapper<std::string, a::B>");
  EXPECT_EQ(exception_report::unqualifiedTypeName("Plain"), "Plain");
  EXPECT_EQ(exception_report::demangledTypeName(typeid(std::out_of_range).name()),
            "std::out_of_range");
}

}  // namespace
}  // namespace clikora

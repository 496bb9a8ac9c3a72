/*
 * Checks the Uuid generator and parser and the Date reference point. Random identifiers must be
 * 36-character upper-case version 4 text, all distinct; the parse table expects the dashed form in
 * either case, printed back in upper case. Date prints ISO 8601 text in UTC with milliseconds.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/date.hpp"
#include "base/uuid.hpp"

namespace clikora {
namespace {

TEST(UuidTest, RandomIsVersion4UpperCaseAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = Uuid::random().toString();
    ASSERT_EQ(text.size(), 36U);
    EXPECT_EQ(text[14], '4');
    // Position 19 holds the variant digit; only 8, 9, A or B pass.
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000U);
}

TEST(UuidTest, ParseTable) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
      {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
      {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", false},
      {"E621E1F8-C36C-495A+93FC-0C247A3E6E5F", false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) {
    auto parsed = Uuid::parse(text);
    EXPECT_EQ(parsed.has_value(), valid) << text;
    if (parsed) {
      EXPECT_EQ(parsed->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    }
  }
}

TEST(DateTest, ReferenceDateIs2001InUtc) {
  EXPECT_EQ(Date{}.iso8601(), "2001-01-01T00:00:00.000Z");
  EXPECT_EQ(Date::fromUnixSeconds(0).secondsSinceReferenceDate, -978307200.0);
  EXPECT_EQ(Date{1.5}.iso8601(), "2001-01-01T00:00:01.500Z");
  // 0.9999 s rounds up to a whole second instead of being cut to .999.
  EXPECT_EQ(Date{0.9999}.iso8601(), "2001-01-01T00:00:01.000Z");
}

}  // namespace
}  // namespace clikora

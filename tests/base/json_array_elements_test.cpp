#include "base/json_array_elements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace clikora::json {
namespace {

std::vector<std::string> texts(std::string_view array) {
  const std::vector<std::string_view> found = arrayElementTexts(array);
  return {found.begin(), found.end()};
}

TEST(JsonArrayElementsTest, SplitsAtTheArraysOwnCommasOnly) {
  struct Case {
    std::string_view text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"[]", {}},
      {" \n[ ] ", {}},
      {"[1,2 , 3]", {"1", "2", "3"}},
      // Commas and brackets inside strings and nested values stay in their element.
      {R"([{"a":[1,2],"b":{"c":","}}, "x,]y"])", {R"({"a":[1,2],"b":{"c":","}})", R"("x,]y")"}},
      {R"(["say \"],[\"", 2])", {R"("say \"],[\"")", "2"}},
      {R"(["ends in a backslash \\", 2])", {R"("ends in a backslash \\")", "2"}},
      // An element that is no valid JSON is still one element.
      {"[{\"n\":\"\xff\"},{\"n\":\"\\ud800\"},{\"n\":1}]",
       {"{\"n\":\"\xff\"}", "{\"n\":\"\\ud800\"}", "{\"n\":1}"}},
      // A stray closing brace belongs to its element; the array goes on.
      {"[{\"a\":1}}, 2]", {"{\"a\":1}}", "2"}},
      // Blank elements are left out.
      {"[1,,2,]", {"1", "2"}},
      // An unclosed array ends with the text; after the closing bracket nothing counts.
      {R"([{"a":1},{"b":)", {R"({"a":1})", R"({"b":)"}},
      {"[1] [2]", {"1"}},
      {R"({"a":[1]})", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(texts(c.text), c.expected);
  }
}

}  // namespace
}  // namespace clikora::json

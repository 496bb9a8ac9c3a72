/*
 * Checks that decodeDefaultsDocument and encodeDefaultsDocument agree with the stored settings
 * format. A complete stored file is decoded into 16 values and encoded back to the same bytes.
 * Entries nested beyond a depth bound are set aside one by one, each with its key, its text and a
 * reason, while the entries around them are still read. Text that fails as a whole, even where the
 * failure sits inside a deep entry, yields only a notADocument reason, with no values and nothing
 * set aside.
 */
#include "platform/user_defaults_document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace clikora::platform {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// A settings file as the store has always written it: members in byte order of
// their keys, two-space indent, a final line break, every type tag, escapes and
// text beyond ASCII (spelled as escapes between the raw parts).
const std::string kStoredFile = R"({
  "Upper": {
    "string": "sorted before lower case"
  },
  "autoUpdate": {
    "bool": true
  },
  "blob": {
    "data": "AP8QgA=="
  },
  "debounceMs": {
    "integer": -42
  },
  "emptyLabels": {
    "stringMap": {}
  },
  "farAway": {
    "double": "-Infinity"
  },
  "groups": {
    "stringArrayMap": {
      "left": [],
      "right": [
        "x",
        "y"
      ]
    }
  },
  "labels": {
    "stringMap": {
      "": "empty",
      "a": "first",
      "z": "last"
    }
  },
  "line\nbreak": {
    "string": "escaped key"
  },
  "name": {
    "string": "Quote \" slash \\ tab\t caf)"
                                "\xC3\xA9 \xF0\x9F\x98\x80"
                                R"("
  },
  "negativeZero": {
    "double": -0.0
  },
  "notANumber": {
    "double": "NaN"
  },
  "recent": {
    "stringArray": [
      "b",
      "",
      "a"
    ]
  },
  "scrollSpeed": {
    "double": 0.1
  },
  "tiny": {
    "double": 5e-324
  },
  ")"
                                "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87"
                                R"(": {
    "string": "unicode key"
  }
}
)";

TEST(UserDefaultsDocumentTest, AStoredFileIsReadAndWrittenBackByteForByte) {
  const DecodedDefaultsDocument document = decodeDefaultsDocument(kStoredFile);

  ASSERT_FALSE(document.notADocument.has_value());
  EXPECT_THAT(document.unreadable, IsEmpty());
  // One value for each top-level member of kStoredFile, and nothing is set aside.
  EXPECT_EQ(document.values.size(), 16U);
  EXPECT_EQ(document.values.at("debounceMs"), DefaultsValue{std::int64_t{-42}});
  EXPECT_EQ(document.values.at("labels"),
            DefaultsValue(StringMap{{"", "empty"}, {"a", "first"}, {"z", "last"}}));
  // Equality alone cannot tell -0.0 from +0.0, so the sign bit is checked.
  EXPECT_TRUE(std::signbit(std::get<double>(document.values.at("negativeZero"))));
  // Whole-text equality fixes the encoder's key order, indent, escapes, final line break and
  // number spelling, such as 5e-324, 0.1 and "NaN" kept as a string.
  EXPECT_EQ(encodeDefaultsDocument(document.values), kStoredFile);
}

// `depth` arrays around `inner`.
std::string nested(std::size_t depth, const std::string& inner) {
  // For example nested(2, "1") gives "[[1]]".
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// An entry whose string array holds `depth` levels of arrays: the entry's own
// object makes one level more, and the file's one more again.
std::string arrayEntry(std::size_t depth) {
  // For example arrayEntry(2) gives {"stringArray": [["x"]]}, which is four levels once the file's
  // object is counted.
  return R"({"stringArray": )" + nested(depth, R"("x")") + "}";
}

TEST(UserDefaultsDocumentTest, AnEntryNestedTooDeeplyIsSetAsideAloneAndEveryOtherEntryIsRead) {
  const std::string good = R"({"bool": true})";
  const std::string deep = arrayEntry(31);       // 33 levels with the file's
  const std::string deepest = arrayEntry(5000);  // far beyond any recursion
  // Three objects (file, entry, stringMap) around 40 arrays make 43 levels.
  const std::string deepMap = R"({"stringMap": {"a": )" + nested(40, "1") + "}}";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> readable;
    std::vector<UnreadableDefaultsEntry> setAside;
  };
  // At 32 levels the entry is parsed and then rejected for its shape, and its text is written back
  // compactly with no space after the colon; beyond the bound the original bytes are kept as they
  // stand. Brackets inside strings, escaped quotes included, add no depth. For a repeated key the
  // last occurrence decides, and a leading byte order mark is skipped.
  const std::vector<Case> cases = {
      {"one deep entry among good ones",
       R"({"a": )" + good + R"(, "k": )" + deep + R"(, "z": )" + good + "}",
       {"a", "z"},
       {{"k", deep, "nested too deeply"}}},
      {"at the bound, read as usual",
       R"({"a": )" + good + R"(, "k": )" + arrayEntry(30) + "}",
       {"a"},
       {{"k", R"({"stringArray":)" + nested(30, R"("x")") + "}", "expected a string"}}},
      {"far beyond the bound",
       R"({"k": )" + deepest + R"(, "z": )" + good + "}",
       {"z"},
       {{"k", deepest, "nested too deeply"}}},
      {"deep inside a map",
       R"({"k": )" + deepMap + R"(, "z": )" + good + "}",
       {"z"},
       {{"k", deepMap, "nested too deeply"}}},
      {"several, between entries with brackets in their texts",
       R"({"a": {"string": "[[{\"[{"}, "j": )" + deep + R"(, "b": {"stringArray": ["]]}}"]},)" +
           R"( "k": )" + deepest + R"(, "z": )" + good + "}",
       {"a", "b", "z"},
       {{"j", deep, "nested too deeply"}, {"k", deepest, "nested too deeply"}}},
      {"given twice, deep the second time",
       R"({"k": )" + good + R"(, "z": )" + good + R"(, "k": )" + deep + "}",
       {"z"},
       {{"k", deep, "nested too deeply"}}},
      {"given twice, readable the second time",
       R"({"k": )" + deep + R"(, "z": )" + good + R"(, "k": )" + good + "}",
       {"k", "z"},
       {}},
      {"after a byte order mark",
       "\xEF\xBB\xBF{\"k\": " + deep + R"(, "z": )" + good + "}",
       {"z"},
       {{"k", deep, "nested too deeply"}}},
  };
  for (const auto& [name, text, readable, setAside] : cases) {
    SCOPED_TRACE(name);
    const DecodedDefaultsDocument document = decodeDefaultsDocument(text);

    // On failure, prints the reason the whole text was refused.
    ASSERT_FALSE(document.notADocument.has_value()) << *document.notADocument;
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.values) keys.push_back(key);
    // Only the set of keys is checked, not their order.
    EXPECT_THAT(keys, UnorderedElementsAreArray(readable));
    // Set-aside entries are compared in the order they appear in the text.
    EXPECT_THAT(document.unreadable, ElementsAreArray(setAside));
  }
}

TEST(UserDefaultsDocumentTest, DeepTextThatIsNoSettingsDocumentStaysNone) {
  const std::string good = R"({"bool": true})";
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  // Offset 32 is the 33rd '[', the first past the bound. A deep entry is still scanned to its end,
  // so a cut-off text, a syntax error after it or an out-of-range number inside it fails the whole
  // document.
  const std::vector<Case> cases = {
      {"a deep array at the top level", nested(40, "1"), "nested too deeply at byte offset 32"},
      {"a deep entry cut short", R"({"a": )" + good + R"(, "k": )" + std::string(40, '['),
       "unexpected end of text"},
      {"a deep entry with an error after it",
       R"({"a": )" + good + R"(, "k": )" + arrayEntry(40) + ", }", "syntax error"},
      {"a deep entry with a bad number", R"({"k": )" + nested(40, "1e99999") + "}",
       "number out of range"},
  };
  for (const auto& [name, text, reason] : cases) {
    SCOPED_TRACE(name);
    const DecodedDefaultsDocument document = decodeDefaultsDocument(text);

    ASSERT_TRUE(document.notADocument.has_value());
    EXPECT_THAT(*document.notADocument, ::testing::HasSubstr(reason));
    // A refused document gives back no partial values.
    EXPECT_THAT(document.values, IsEmpty());
    EXPECT_THAT(document.unreadable, IsEmpty());
  }
}

}  // namespace
}  // namespace clikora::platform

/*
 * Tests the text helpers used for settings and one numeric conversion. It covers trimming of
 * Unicode whitespace, lower-casing, counting and cutting by user-perceived characters, cleaning
 * names down to a grapheme cap, case folding, and a double-to-integer cast that clamps instead of
 * overflowing. Most tests feed a table of inputs and expected outputs through one free function,
 * so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "settings/saturating_cast.hpp"
#include "settings/unicode_text.hpp"

namespace clikora {
namespace {

TEST(UnicodeTextTest, TrimsUnicodeWhitespaceAndNewlines) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Trimming takes Unicode spaces and line separators off the two ends only. Bytes that are not
  // valid UTF-8, and a cut-off multi-byte sequence, stay as ordinary text, while a plain space
  // before them is still trimmed.
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  token  ", "token"},
      {"\u00a0\u2003token\u3000\u2028\u0085", "token"},
      {"in ner", "in ner"},
      {"\n a \u00a0 b \n", "a \u00a0 b"},
      {"\xff token \xfe", "\xff token \xfe"},  // invalid bytes count as text
      {" \xe2\x80", "\xe2\x80"},               // truncated sequence kept
  };
  for (const Case& c : cases) EXPECT_EQ(trimmedWhitespaceAndNewlines(c.input), c.expected);
}

TEST(UnicodeTextTest, LowerCases) {
  EXPECT_EQ(lowercased("YeS"), "yes");
  EXPECT_EQ(lowercased("TRUE"), "true");
  EXPECT_EQ(lowercased("ÄÖÜ"), "äöü");
  // Input that is not valid UTF-8 comes back unchanged, its ASCII letters included.
  EXPECT_EQ(lowercased("\xffYES"), "\xffYES");
}

TEST(UnicodeTextTest, CountsAndCutsUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::size_t count;
    std::size_t cut;
    std::string prefix;
  };
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji
  const std::string flag = "\U0001F1E9\U0001F1EA";                          // regional pair
  const std::string accented = "e\u0301\u0323";                             // two marks on e
  // Each row gives the grapheme count and the result of keeping the first `cut` graphemes. A cut
  // past the end returns the whole text, as with "abc" cut at 9, and a zero cut returns nothing. A
  // joined emoji, a regional pair, a letter with its marks and a CR LF each count as one.
  const Case cases[] = {
      {"", 0, 3, ""},
      {"abc", 3, 0, ""},
      {"abc", 3, 2, "ab"},
      {"abc", 3, 9, "abc"},
      {family + "x", 2, 1, family},
      {flag + flag, 2, 1, flag},
      {accented + accented + "z", 3, 2, accented + accented},
      {"\r\nx", 2, 1, "\r\n"},
      {"a\xff"
       "b",
       3, 2, "a\xff"},                                 // an invalid byte stands alone
      {"\xcc\x81\xff\xcc\x81", 3, 2, "\xcc\x81\xff"},  // lone marks; a bad byte between
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
    EXPECT_EQ(graphemePrefix(c.text, c.cut), c.prefix) << c.text;
  }
}

TEST(UnicodeTextTest, SanitizedNamesFoldControlsAndStayWithinTheLimit) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji
  const std::string accented = "e\u0301\u0323";                             // two marks on e
  const std::string letters100(100, 'a');
  const std::string letters63(63, 'a');
  // The default cap is 64 graphemes. With 63 letters, an emoji makes 64 and the trailing "b" is
  // dropped, and a space makes 64 and is then trimmed. Unlike the other helpers, each invalid byte
  // becomes one replacement character, so the cut-off sequence yields two.
  const Case cases[] = {
      {"empty", "", ""},
      {"blank", " \t\r\n\u00a0", ""},
      {"padded", "  Work  ", "Work"},
      {"line break", "A\nB", "A B"},
      {"a run of controls is one space", "A\r\n\t\x01\x7f\u0085B", "A B"},
      {"separate runs",
       "A\tB\x1b"
       "C",
       "A B C"},
      {"line and paragraph separators", "A\u2028\u2029B", "A B"},
      {"controls at the ends", "\x01\nWork\t\x7f", "Work"},
      {"spaces are kept inside", "A  B", "A  B"},
      {"format characters are kept", family, family},
      {"100 letters capped at 64", letters100, std::string(64, 'a')},
      {"emoji kept whole at the cap", letters63 + family + "b", letters63 + family},
      {"marks kept whole at the cap", letters63 + accented + "b", letters63 + accented},
      {"a space left by the cap is trimmed", letters63 + " b", letters63},
      {"invalid bytes are replaced",
       "A\xff"
       "B\xe2\x80",
       "A\uFFFDB\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizedName(c.input), c.expected) << c.what;
  // A second argument sets a cap other than the default.
  EXPECT_EQ(sanitizedName("abcdef", 3), "abc");
}

TEST(UnicodeTextTest, CaseFoldsBeyondLowerCasing) {
  struct Case {
    std::string a;
    std::string b;
  };
  // Pairs that lower-casing alone tells apart but letter case does not.
  const std::vector<Case> same = {
      {"STRASSE", "straße"}, {"ΣΟΦΟΣ", "σοφος"}, {"Ǆ", "ǆ"}, {"E\u0301", "\u00e9"}};
  // The last pair shows that folding also brings a letter with a combining accent and its
  // precomposed form to the same string.
  for (const Case& c : same) EXPECT_EQ(caseFolded(c.a), caseFolded(c.b)) << c.a << " " << c.b;
  EXPECT_NE(caseFolded("Mouse"), caseFolded("Mause"));
  // As with lowercased, invalid UTF-8 is returned as it is.
  EXPECT_EQ(caseFolded("\xffYES"), "\xffYES");
}

TEST(SaturatingCastTest, NeverUndefined) {
  using I64 = std::int64_t;
  constexpr I64 kMax = std::numeric_limits<I64>::max();
  constexpr I64 kMin = std::numeric_limits<I64>::min();
  EXPECT_EQ(saturatingCast<I64>(1e308), kMax);
  EXPECT_EQ(saturatingCast<I64>(-1e308), kMin);
  // 2^63 is one past the int64 maximum and must clamp, while -2^63 is exactly the minimum.
  EXPECT_EQ(saturatingCast<I64>(9223372036854775808.0), kMax);
  EXPECT_EQ(saturatingCast<I64>(-9223372036854775808.0), kMin);
  // NaN has no nearest integer and maps to zero.
  EXPECT_EQ(saturatingCast<I64>(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(saturatingCast<I64>(std::numeric_limits<double>::infinity()), kMax);
  // In-range values are truncated toward zero.
  EXPECT_EQ(saturatingCast<I64>(49.9), 49);
  EXPECT_EQ(saturatingCast<I64>(-49.9), -49);
  // For unsigned targets any negative value clamps to zero, and 2^32 clamps to the uint32 maximum.
  EXPECT_EQ(saturatingCast<std::uint32_t>(-3.0), 0u);
  EXPECT_EQ(saturatingCast<std::uint32_t>(-0.5), 0u);
  EXPECT_EQ(saturatingCast<std::uint32_t>(4294967296.0), 4294967295u);
  EXPECT_EQ(saturatingCast<int>(150.0), 150);
  EXPECT_EQ(saturatingCast<std::int8_t>(200.0), 127);
  // The cast is usable in constant expressions.
  static_assert(saturatingCast<int>(1e308) == std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace clikora

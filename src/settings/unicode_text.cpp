/*
 * Implements the UTF-8 text helpers on utf8proc. Each helper walks the text one code point at a
 * time through decodeAt, which reports invalid bytes with a zero length so that callers can step
 * past them one byte at a time. walkGraphemes counts extended grapheme clusters with utf8proc's
 * stateful break test and can stop after a given count, and it serves both graphemeCount and
 * graphemePrefix. sanitizedName folds controls and separators, then trims, cuts and trims again;
 * lowercased maps each code point, and caseFolded passes the whole text to utf8proc_map.
 */
#include "settings/unicode_text.hpp"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>

namespace clikora {
namespace {

bool isWhitespaceOrNewline(utf8proc_int32_t codePoint) {
  // The controls from tab to carriage return, and next-line, are not in the Z categories, so they
  // are checked by value first.
  if (codePoint >= 0x09 && codePoint <= 0x0D) return true;
  if (codePoint == 0x85) return true;
  const utf8proc_category_t category = utf8proc_category(codePoint);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

const utf8proc_uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

// Decodes the code point at `offset`; `length` is 0 when the bytes there are invalid.
struct Decoded {
  utf8proc_int32_t codePoint = -1;
  std::size_t length = 0;
};

Decoded decodeAt(std::string_view text, std::size_t offset) {
  Decoded decoded;
  // Callers pass only offsets below text.size(), so the subtraction cannot wrap.
  const auto remaining = static_cast<utf8proc_ssize_t>(text.size() - offset);
  const utf8proc_ssize_t length =
      utf8proc_iterate(bytesOf(text) + offset, remaining, &decoded.codePoint);
  // utf8proc_iterate returns a negative error code for invalid bytes; length then stays 0, which
  // is the signal callers test.
  if (length > 0) decoded.length = static_cast<std::size_t>(length);
  return decoded;
}

// The byte offset at which the grapheme cluster after the first `count` ones
// begins (the text's size when it has no more), and how many clusters lie before it.
struct GraphemeWalk {
  std::size_t offset = 0;
  std::size_t clusters = 0;
};

GraphemeWalk walkGraphemes(std::string_view text, std::size_t limit) {
  GraphemeWalk walk;
  // The break state carries across calls so that rules spanning more than two code points are
  // applied; it is reset together with previous after an invalid byte.
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  while (walk.offset < text.size()) {
    const Decoded decoded = decodeAt(text, walk.offset);
    // An invalid byte stands alone and breaks whatever cluster came before.
    const bool startsCluster =
        decoded.length == 0 || previous < 0 ||
        utf8proc_grapheme_break_stateful(previous, decoded.codePoint, &state);
    if (startsCluster) {
      // Stopping before counting leaves offset at the cluster's first byte: for "abc" with limit
      // 2, a and b are counted, and at c the walk stops with offset 2.
      if (walk.clusters == limit) break;
      ++walk.clusters;
    }
    if (decoded.length == 0) {
      previous = -1;
      state = 0;
      ++walk.offset;
    } else {
      previous = decoded.codePoint;
      walk.offset += decoded.length;
    }
  }
  return walk;
}

}  // namespace

std::size_t graphemeCount(std::string_view text) {
  // Each cluster takes at least one byte, so a limit of the byte count is never reached and the
  // walk counts to the end.
  return walkGraphemes(text, text.size()).clusters;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, walkGraphemes(text, count).offset));
}

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decodeAt(text, begin);
    // A leading invalid byte counts as non-space, so trimming from the front stops there.
    if (decoded.length == 0 || !isWhitespaceOrNewline(decoded.codePoint)) break;
    begin += decoded.length;
  }
  // Walk forward from `begin`, remembering where the last non-space code point ends.
  std::size_t end = begin;
  std::size_t offset = begin;
  while (offset < text.size()) {
    const Decoded decoded = decodeAt(text, offset);
    if (decoded.length == 0) {
      ++offset;
      // The invalid byte counts as non-space, so the end moves past it.
      end = offset;
      continue;
    }
    offset += decoded.length;
    if (!isWhitespaceOrNewline(decoded.codePoint)) end = offset;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string sanitizedName(std::string_view text, std::size_t maxGraphemes) {
  static constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
  std::string folded;
  folded.reserve(text.size());
  // Keeps consecutive controls and separators to one space, so "a\r\n\tb" becomes "a b".
  bool inFoldedRun = false;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const Decoded decoded = decodeAt(text, offset);
    if (decoded.length == 0) {
      // An invalid byte ends the run, so a control that follows it gets a space of its own.
      folded += replacementCharacter;
      inFoldedRun = false;
      ++offset;
      continue;
    }
    const utf8proc_category_t category = utf8proc_category(decoded.codePoint);
    if (category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_ZL ||
        category == UTF8PROC_CATEGORY_ZP) {
      if (!inFoldedRun) folded += ' ';
      inFoldedRun = true;
    } else {
      folded.append(text.substr(offset, decoded.length));
      inFoldedRun = false;
    }
    offset += decoded.length;
  }
  // Cutting can leave a space at the end, so trim once more after it.
  return trimmedWhitespaceAndNewlines(
      graphemePrefix(trimmedWhitespaceAndNewlines(folded), maxGraphemes));
}

std::string lowercased(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const Decoded decoded = decodeAt(text, offset);
    // A single invalid byte returns the whole input unchanged and discards what was already
    // lowered.
    if (decoded.length == 0) return std::string(text);
    // Four bytes hold the UTF-8 encoding of any code point.
    utf8proc_uint8_t buffer[4];
    const utf8proc_ssize_t written =
        utf8proc_encode_char(utf8proc_tolower(decoded.codePoint), buffer);
    result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
    offset += decoded.length;
  }
  return result;
}

std::string caseFolded(std::string_view text) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      bytesOf(text), static_cast<utf8proc_ssize_t>(text.size()), &mapped,
      static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  if (length < 0) return std::string(text);
  std::string folded(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
  // utf8proc_map allocates the result with malloc, and the caller must free it.
  std::free(mapped);
  return folded;
}

}  // namespace clikora

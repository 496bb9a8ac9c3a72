#include "base/json.hpp"

#include <cmath>
#include <optional>
#include <string>

namespace clikora::json {
namespace detail {

void fail(std::string_view what, std::string_view key) {
  std::string message(what);
  if (!key.empty()) message += " at key \"" + std::string(key) + "\"";
  throw DecodeError(message);
}

bool isWholeNumber(double value) {
  return std::isfinite(value) && std::trunc(value) == value;
}

}  // namespace detail

namespace {

// Rejects documents nested deeper than a bound before parsing, so no recursion
// in the decoders can be reached. A linear scan of the text: the parser's
// per-event callback would make large arrays of objects parse in quadratic time.
void checkNestingDepth(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    const char c = text[offset];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth)
        throw DecodeError("malformed JSON: nested too deeply at byte offset " +
                          std::to_string(offset));
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

void rejectNonFinite(const Value& value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>()))
    throw DecodeError("number out of range");
  if (value.is_structured())
    for (const auto& element : value) rejectNonFinite(element);
}

// The library's error texts quote the bytes it last read; documents come from
// outside (settings files, replies) and may hold anything, so none of that text
// is passed on. Only the part before the quote, which the library writes itself,
// is matched against these phrases to name the kind of error. Its position part
// ("parse error at line 1, column 7: ") is the library's own too.
struct ErrorKind {
  std::string_view phrase;
  std::string_view kind;
};
constexpr ErrorKind kErrorKinds[] = {
    {"ill-formed UTF-8", "invalid UTF-8"},
    {"control character", "unescaped control character in a string"},
    {"missing closing quote", "unterminated string"},
    {"invalid string", "invalid escape in a string"},
    {"invalid number", "invalid number"},
    {"invalid literal", "invalid literal"},
    {"end of input", "unexpected end of text"},
};

std::string errorKind(const nlohmann::detail::exception& error) {
  constexpr int kNumberOverflow = 406;
  if (error.id == kNumberOverflow) return "number out of range";
  std::string_view message(error.what());
  // What follows is either the quote or the list of tokens that would have fitted.
  message = message.substr(0, message.find("; "));
  for (const auto& [phrase, kind] : kErrorKinds)
    if (message.find(phrase) != std::string_view::npos) return std::string(kind);
  return "syntax error";
}

// The library's own tree builder, told to note where and what went wrong instead
// of throwing its error, which would carry the document's bytes.
class TreeBuilder : public nlohmann::detail::json_sax_dom_parser<Value> {
 public:
  explicit TreeBuilder(Value& result) : json_sax_dom_parser(result, false) {}

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& /*lastToken*/, const Exception& error) {
    // The position counts the bytes read, the offending one included.
    failure_ = "malformed JSON: " + errorKind(error) + " at byte offset " +
               std::to_string(position > 0 ? position - 1 : 0);
    return false;
  }

  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::optional<std::string> failure_;
};

}  // namespace

Value parse(std::string_view text, std::size_t maxDepth) {
  checkNestingDepth(text, maxDepth);
  Value value;
  TreeBuilder builder(value);
  bool parsed = false;
  try {
    parsed = Value::sax_parse(text.begin(), text.end(), &builder);
  } catch (const Value::exception&) {
    // Any other complaint of the library's is passed on without its text too.
  }
  if (!parsed || builder.failure()) throw DecodeError(builder.failure().value_or("malformed JSON"));
  rejectNonFinite(value);
  return value;
}

std::string dump(const Value& value) {
  // Invalid UTF-8 in our own strings is replaced rather than thrown on.
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

ObjectReader::ObjectReader(const Value& object) : object_(object) {
  if (!object_.is_object()) detail::fail("expected an object");
}

const Value* ObjectReader::find(std::string_view key) const {
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

}  // namespace clikora::json

#include "base/json.hpp"

#include <cmath>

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
  for (const char c : text) {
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
      if (++depth > maxDepth) throw DecodeError("document nested too deeply");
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

}  // namespace

Value parse(std::string_view text, std::size_t maxDepth) {
  try {
    checkNestingDepth(text, maxDepth);
    Value value = Value::parse(text.begin(), text.end());
    rejectNonFinite(value);
    return value;
  } catch (const Value::exception& error) {
    throw DecodeError(std::string("malformed JSON: ") + error.what());
  }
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

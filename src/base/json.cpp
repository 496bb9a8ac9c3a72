#include "base/json.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_structure.hpp"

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
  forEachStructuralByte(text, 0, [&](std::size_t offset, char c) {
    if (c == '[' || c == '{') {
      if (++depth > maxDepth)
        throw DecodeError("malformed JSON: nested too deeply at byte offset " +
                          std::to_string(offset));
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
    return true;
  });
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

// What went wrong and where, without the library's text.
std::string describeParseError(std::size_t position, const nlohmann::detail::exception& error) {
  // The position counts the bytes read, the offending one included.
  return "malformed JSON: " + errorKind(error) + " at byte offset " +
         std::to_string(position > 0 ? position - 1 : 0);
}

// The library's own tree builder, told to note where and what went wrong instead
// of throwing its error, which would carry the document's bytes.
class TreeBuilder : public nlohmann::detail::json_sax_dom_parser<Value> {
 public:
  explicit TreeBuilder(Value& result) : json_sax_dom_parser(result, false) {}

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& /*lastToken*/, const Exception& error) {
    failure_ = describeParseError(position, error);
    return false;
  }

  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::optional<std::string> failure_;
};

// A member value of a top-level object nested deeper than its bound: which of the
// members whose values are arrays or objects it is (counted from 0), and where
// its text lies.
struct DeepValue {
  std::size_t ordinal = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Finds, with one linear scan of the text, the member values of a top-level
// object nested more than `maxMemberDepth` levels. Text whose top level is not an
// object is bounded as a whole instead. Exact for well-formed JSON; for any other
// text the parse that follows fails, whatever was found.
std::vector<DeepValue> findDeepMembers(std::string_view text, std::size_t maxMemberDepth) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::string_view body = text.starts_with(kByteOrderMark) ? text.substr(3) : text;
  const std::size_t first = body.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || body[first] != '{') {
    checkNestingDepth(text, maxMemberDepth + 1);
    return {};
  }
  std::vector<DeepValue> deep;
  // Depth 1 is the top-level object; a member value that is an array or object opens depth 2.
  const std::size_t deepest = maxMemberDepth + 1;
  std::size_t depth = 0;
  std::size_t ordinal = 0;
  std::optional<DeepValue> current;
  bool tooDeep = false;
  forEachStructuralByte(text, 0, [&](std::size_t offset, char c) {
    if (c == '[' || c == '{') {
      if (++depth == 2) {
        current = DeepValue{ordinal++, offset, 0};
        tooDeep = false;
      }
      if (depth > deepest) tooDeep = true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      if (depth-- == 2 && tooDeep) deep.push_back({current->ordinal, current->begin, offset + 1});
    }
    return true;
  });
  // A value cut short by the end of the text: the parse fails on it, and must not build it first.
  if (depth >= 2 && tooDeep) deep.push_back({current->ordinal, current->begin, text.size()});
  return deep;
}

// Builds the members of a top-level object one at a time from the parser's
// events, and hands each on once it is complete; skips the values found nested
// too deeply, handing on their text. The parser itself keeps no recursion.
class MemberReader {
 public:
  MemberReader(std::string_view text, std::size_t maxMemberDepth, std::vector<DeepValue> deep,
               const MemberSink& member, const DeepMemberSink& deepMember)
      : text_(text),
        maxMemberDepth_(maxMemberDepth),
        deep_(std::move(deep)),
        member_(member),
        deepMember_(deepMember) {}

  bool null() { return scalar(nullptr); }
  bool boolean(bool value) { return scalar(value); }
  bool number_integer(std::int64_t value) { return scalar(value); }
  bool number_unsigned(std::uint64_t value) { return scalar(value); }
  bool number_float(double value, const std::string& /*text*/) {
    if (!std::isfinite(value)) {
      failure_ = "number out of range";
      return false;
    }
    return scalar(value);
  }
  bool string(std::string& value) { return scalar(std::move(value)); }
  bool binary(Value::binary_t& /*value*/) { return false; }  // JSON text has none

  bool start_object(std::size_t /*size*/) { return open(Value::object()); }
  bool start_array(std::size_t /*size*/) { return open(Value::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    if (state_ != State::members || skipDepth_ > 0) return true;
    if (open_.empty()) {
      key_ = std::move(key);
    } else {
      slot_ = &(*open_.back())[std::move(key)];
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                   const Value::exception& error) {
    failure_ = describeParseError(position, error);
    return false;
  }

  [[nodiscard]] bool isObject() const { return state_ != State::other; }
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

 private:
  // Before the first value; inside the top-level object; done with it; or the
  // top level is something else, which is only checked for well-formedness.
  enum class State { start, members, done, other };

  bool scalar(Value value) {
    if (state_ == State::start) state_ = State::other;
    if (state_ != State::members || skipDepth_ > 0) return true;
    if (open_.empty()) {
      member_(std::move(key_), std::move(value));
    } else if (open_.back()->is_array()) {
      open_.back()->push_back(std::move(value));
    } else {
      *slot_ = std::move(value);
    }
    return true;
  }

  bool open(Value container) {
    if (state_ == State::start) {
      state_ = container.is_object() ? State::members : State::other;
      return true;
    }
    if (state_ != State::members) return true;
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return true;
    }
    if (open_.empty()) {
      // A member's value that is an array or object.
      const std::size_t ordinal = containerOrdinal_++;
      if (nextDeep_ < deep_.size() && deep_[nextDeep_].ordinal == ordinal) {
        skipDepth_ = 1;
        return true;
      }
      value_ = std::move(container);
      open_.push_back(&value_);
      return true;
    }
    if (open_.size() >= maxMemberDepth_) {
      // The scan before the parse finds every such value in well-formed text.
      failure_ = "malformed JSON: nested too deeply";
      return false;
    }
    Value* parent = open_.back();
    if (parent->is_array()) {
      parent->push_back(std::move(container));
      open_.push_back(&parent->back());
    } else {
      *slot_ = std::move(container);
      open_.push_back(slot_);
    }
    return true;
  }

  bool close() {
    if (state_ != State::members) return true;
    if (skipDepth_ > 0) {
      if (--skipDepth_ == 0) {
        const DeepValue& deep = deep_[nextDeep_++];
        deepMember_(std::move(key_), text_.substr(deep.begin, deep.end - deep.begin));
      }
      return true;
    }
    if (open_.empty()) {
      state_ = State::done;
      return true;
    }
    open_.pop_back();
    if (open_.empty()) member_(std::move(key_), std::move(value_));
    return true;
  }

  std::string_view text_;
  std::size_t maxMemberDepth_;
  std::vector<DeepValue> deep_;
  const MemberSink& member_;
  const DeepMemberSink& deepMember_;

  State state_ = State::start;
  std::string key_;           // of the member being read
  Value value_;               // the member's value while it is an open array or object
  std::vector<Value*> open_;  // its open arrays and objects, outermost first
  Value* slot_ = nullptr;     // where the next value in the innermost open object goes
  std::size_t containerOrdinal_ = 0;
  std::size_t nextDeep_ = 0;
  std::size_t skipDepth_ = 0;  // levels open inside a value being skipped
  std::optional<std::string> failure_;
};

// Runs the library's parser over `text` with `handler`, which notes what went
// wrong in its own words; the library's texts, which quote the document, are
// never passed on.
template <class Handler>
void runParser(std::string_view text, Handler& handler) {
  bool parsed = false;
  try {
    parsed = Value::sax_parse(text.begin(), text.end(), &handler);
  } catch (const Value::exception&) {
    // Any other complaint of the library's is passed on without its text too.
  }
  if (!parsed || handler.failure()) throw DecodeError(handler.failure().value_or("malformed JSON"));
}

}  // namespace

bool parseMembers(std::string_view text, std::size_t maxMemberDepth, const MemberSink& member,
                  const DeepMemberSink& deepMember) {
  MemberReader reader(text, maxMemberDepth, findDeepMembers(text, maxMemberDepth), member,
                      deepMember);
  runParser(text, reader);
  return reader.isObject();
}

void appendMember(Value& object, std::string key, Value value) {
  // The ordered object is a vector of members; its own insertion searches it first.
  auto& members = object.get_ref<Value::object_t&>();
  static_cast<Value::object_t::Container&>(members).emplace_back(std::move(key), std::move(value));
}

Value parse(std::string_view text, std::size_t maxDepth) {
  checkNestingDepth(text, maxDepth);
  Value value;
  TreeBuilder builder(value);
  runParser(text, builder);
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

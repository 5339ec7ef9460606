// The URL Pattern tokenizer, step by step as https://urlpattern.spec.whatwg.org/#tokenize says.
#include "plataforma/urlpattern/tokenizer.hpp"

#include "plataforma/urlpattern/regex_engine.hpp"

namespace vantri::plataforma::urlpattern {

// The sequence length comes from the lead byte's high bits. For example, C3 A9 decodes as (0x03 <<
// 6) | 0x29 = U+00E9, and `next` is set to pos + 2. Overlong forms are not rejected here; that
// check is left to `is_valid_utf8`. `pos` must be less than `s.size()`.
char32_t decode_code_point(std::string_view s, std::size_t pos, std::size_t& next) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  std::size_t len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
  // An invalid lead byte or a truncated sequence advances only one byte, so scanning always makes
  // progress.
  if (len == 0 || pos + len > s.size()) {
    next = pos + 1;
    return b0 < 0x80 ? b0 : 0xFFFD;
  }
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      next = pos + 1;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  next = pos + len;
  return c;
}

// An empty string is valid.
bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80           ? 1
                            : (b >> 5) == 0x6  ? 2
                            : (b >> 4) == 0xE  ? 3
                            : (b >> 3) == 0x1E ? 4
                                               : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3F);
    }
    // The minimum value per length rejects overlong encodings: C0 80 decodes to 0, which is below
    // 0x80, so it fails. ED A0 80 decodes to U+D800, a surrogate, and fails the check after it.
    const char32_t min = len == 1 ? 0 : len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == '$' || (first && c == '_')) return true;
  if (!first && (c == 0x200C || c == 0x200D)) return true;
  // ASCII is decided here without the Unicode tables. An ASCII digit or '_' is accepted only after
  // the first code point, except that '_' is also allowed first through the check above.
  if (c < 0x80) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? alpha : alpha || (c >= '0' && c <= '9') || c == '_';
  }
  return first ? is_id_start(c) : is_id_continue(c);
}

namespace {

// `index_` is the byte offset where the current token starts. `next_` is overwritten by every
// `code_point_at` call with the offset just past the decoded code point, so each caller reads it
// right after decoding.
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  std::expected<std::vector<Token>, UrlPatternError> run();

 private:
  char32_t code_point_at(std::size_t pos) { return decode_code_point(input_, pos, next_); }
  // The token's index is `index_`, the start of the whole token such as the ':' or '(', while its
  // value may begin later. `index_` then moves to `next_pos`.
  void add(TokenType type, std::size_t next_pos, std::size_t value_pos, std::size_t value_len) {
    tokens_.push_back(Token{type, index_, input_.substr(value_pos, value_len)});
    index_ = next_pos;
  }
  void add_default(TokenType type, std::size_t next_pos, std::size_t value_pos) {
    add(type, next_pos, value_pos, next_pos - value_pos);
  }
  // "process a tokenizing error": fatal when strict, an invalid-char token when lenient.
  bool error(std::size_t next_pos, std::size_t value_pos) {
    if (policy_ == TokenizePolicy::strict) return false;
    add_default(TokenType::invalid_char, next_pos, value_pos);
    return true;
  }
  bool name();
  bool regexp();

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0, next_ = 0;
};

// Entered with `next_` just past ':'. For ":foo/" the value is "foo" and `index_` moves to the
// '/'. An empty name, as in ":/", is a tokenizing error.
bool Tokenizer::name() {
  std::size_t pos = next_;
  const std::size_t start = pos;
  while (pos < input_.size()) {
    const char32_t c = code_point_at(pos);
    if (!is_valid_name_code_point(c, pos == start)) break;
    pos = next_;
  }
  if (pos <= start) return error(start, index_);
  add(TokenType::name, pos, start, pos - start);
  return true;
}

// `depth` starts at 1 for the '(' already consumed. The group body must be ASCII and must not
// begin with '?'. Any nested '(' must be followed by '?', so "(a(?:b))" is accepted and "(a(b))"
// is not.
bool Tokenizer::regexp() {
  std::size_t depth = 1, pos = next_;
  const std::size_t start = pos;
  auto fail = [&] { return error(start, index_); };
  while (pos < input_.size()) {
    char32_t c = code_point_at(pos);
    if (c >= 0x80) return fail();
    if (pos == start && c == '?') return fail();
    if (c == '\\') {
      // A backslash as the last byte has nothing to escape. Otherwise the escaped character is
      // consumed, so an escaped ')' does not close the group.
      if (pos == input_.size() - 1) return fail();
      c = code_point_at(next_);
      if (c >= 0x80) return fail();
      pos = next_;
      continue;
    }
    if (c == ')') {
      if (--depth == 0) {
        pos = next_;
        break;
      }
    } else if (c == '(') {
      ++depth;
      if (pos == input_.size() - 1) return fail();
      const std::size_t temporary = next_;
      // Only peeks at the code point after '('; restoring `next_` makes the loop advance past the
      // '(' alone, so the '?' is scanned normally.
      if (code_point_at(temporary) != '?') return fail();
      next_ = temporary;
    }
    pos = next_;
  }
  // An unclosed group such as "(abc" leaves `depth` above zero and fails.
  if (depth != 0) return fail();
  // The length excludes the closing ')'. For "(\d+)", `start` is just past '(' and `pos` just past
  // ')', giving 3 bytes for "\d+". "()" gives 0 and fails.
  const std::size_t length = pos - start - 1;
  if (length == 0) return fail();
  add(TokenType::regexp, pos, start, length);
  return true;
}

// With the lenient policy every error becomes an invalid_char token, so only the strict policy can
// fail. The error index is the start of the failing token, because `index_` is not advanced on
// failure.
std::expected<std::vector<Token>, UrlPatternError> Tokenizer::run() {
  auto failure = [&] {
    return std::unexpected(UrlPatternError{"invalid pattern at index " + std::to_string(index_)});
  };
  while (index_ < input_.size()) {
    const char32_t c = code_point_at(index_);
    bool ok = true;
    switch (c) {
      case '*':
        add_default(TokenType::asterisk, next_, index_);
        break;
      case '+':
      case '?':
        add_default(TokenType::other_modifier, next_, index_);
        break;
      case '{':
        add_default(TokenType::open, next_, index_);
        break;
      case '}':
        add_default(TokenType::close, next_, index_);
        break;
      case '\\':
        if (index_ == input_.size() - 1) {
          ok = error(next_, index_);
        } else {
          const std::size_t escaped = next_;
          // Decoding the escaped code point sets `next_` to its end. The token value is that code
          // point alone, while its index stays at the backslash.
          code_point_at(escaped);
          add(TokenType::escaped_char, next_, escaped, next_ - escaped);
        }
        break;
      case ':':
        ok = name();
        break;
      case '(':
        ok = regexp();
        break;
      default:
        add_default(TokenType::character, next_, index_);
    }
    if (!ok) return failure();
  }
  // Every token list ends with an end token that has an empty value at the input's length.
  add_default(TokenType::end, index_, index_);
  return std::move(tokens_);
}

}  // namespace

std::expected<std::vector<Token>, UrlPatternError> tokenize(std::string_view input,
                                                            TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace vantri::plataforma::urlpattern

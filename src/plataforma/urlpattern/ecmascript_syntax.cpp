// A scan over an expression's source that tracks character classes and quantifiers; PCRE2 still
// does the real parse. Escapes allowed are those of ECMAScript's Unicode mode.
#include "plataforma/urlpattern/ecmascript_syntax.hpp"

namespace vantri::plataforma::urlpattern {

namespace {

// Characters that may be escaped to stand for themselves.
constexpr std::string_view kSyntaxCharacters = "^$\\.*+?()[]{}|/";
// Letters and digits that have a meaning as escapes in Unicode mode.
constexpr std::string_view kEscapes = "dDwWsSfnrtvcxupPk0123456789";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of a "{n}", "{n,}" or "{n,m}" quantifier at `i`, or 0.
std::size_t braced_quantifier(std::string_view s, std::size_t i) {
  // Trace for "{2,5}" at i: digits "2", then ",", then "5", and "}" at i+4 gives length 5. "{,5}"
  // gives 0 because no digit follows "{".
  std::size_t j = i + 1;
  const std::size_t digits_start = j;
  while (j < s.size() && is_digit(s[j])) ++j;
  if (j == digits_start) return 0;
  if (j < s.size() && s[j] == ',') {
    ++j;
    while (j < s.size() && is_digit(s[j])) ++j;
  }
  return j < s.size() && s[j] == '}' ? j - i + 1 : 0;
}

}  // namespace

std::optional<std::string> ecmascript_syntax_error(std::string_view s) {
  std::size_t class_depth = 0;  // the "v" flag nests classes
  // after_quantifier marks that the previous item was a quantifier; after_lazy marks that it
  // already took its lazy "?".
  bool after_quantifier = false, after_lazy = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') {
      if (i + 1 >= s.size()) return "trailing \"\\\"";
      const char d = s[i + 1];
      // "\b" and "\B" are word boundaries outside a class. Inside a class only "\b", "\q" and "\-"
      // are added to the lists.
      const bool allowed = kSyntaxCharacters.find(d) != std::string_view::npos ||
                           kEscapes.find(d) != std::string_view::npos ||
                           ((d == 'b' || d == 'B') && class_depth == 0) ||
                           (d == 'b' && class_depth > 0) || (d == 'q' && class_depth > 0) ||
                           (d == '-' && class_depth > 0);
      if (!allowed) return std::string("escape \"\\") + d + "\"";
      ++i;
      // "\u{...}", "\p{...}", "\P{...}" and "\k<...>" carry their argument along.
      const char open = d == 'k' ? '<' : '{';
      // Skips to the closing "}" or ">" without checking what lies between.
      if ((d == 'u' || d == 'p' || d == 'P' || d == 'k') && i + 1 < s.size() && s[i + 1] == open) {
        const std::size_t close = s.find(d == 'k' ? '>' : '}', i + 1);
        if (close == std::string_view::npos) return std::string("unclosed \\") + d;
        i = close;
      }
      after_quantifier = after_lazy = false;
      continue;
    }
    // Inside a class only brackets are tracked, and quantifier rules do not apply.
    if (class_depth > 0) {
      if (c == ']') --class_depth;
      if (c == '[') ++class_depth;
      continue;
    }
    const bool quantifier = c == '*' || c == '+' || c == '?' || c == '{';
    if (quantifier && after_quantifier) {
      if (c != '?' || after_lazy) return "quantifier after a quantifier";
      after_lazy = true;
      continue;
    }
    after_quantifier = after_lazy = false;
    switch (c) {
      case '[':
        class_depth = 1;
        break;
      case ']':
      case '}':
        return std::string("lone \"") + c + "\"";
      case '{': {
        const std::size_t n = braced_quantifier(s, i);
        if (n == 0) return "lone \"{\"";
        i += n - 1;
        after_quantifier = true;
        break;
      }
      case '*':
      case '+':
      case '?':
        after_quantifier = true;
        break;
      case '(':
        // Accepts "(?:", "(?=", "(?!", "(?<=", "(?<!" and "(?<name". Inline flags such as "(?i"
        // and an empty "(?<>" are refused.
        if (i + 1 < s.size() && s[i + 1] == '?') {
          const char k = i + 2 < s.size() ? s[i + 2] : '\0';
          const char l = i + 3 < s.size() ? s[i + 3] : '\0';
          const bool ok = k == ':' || k == '=' || k == '!' ||
                          (k == '<' && (l == '=' || l == '!' || (l != '\0' && l != '>')));
          if (!ok) return "group \"(?" + std::string(1, k) + "\"";
          // Steps past "?" and the kind character; the rest of "(?<name>" is scanned as ordinary
          // characters.
          i += 2;
        }
        break;
      default:
        break;
    }
  }
  if (class_depth > 0) return "unclosed \"[\"";
  return std::nullopt;
}

}  // namespace vantri::plataforma::urlpattern

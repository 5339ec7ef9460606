// Recursive descent over "v"-flag classes: ClassUnion, ClassSubtraction, ClassIntersection and
// nested classes (https://tc39.es/ecma262/#sec-classsetexpression). "\q{...}" is refused.
#include "plataforma/urlpattern/class_sets.hpp"

#include <vector>

namespace vantri::plataforma::urlpattern {

namespace {

using Result = std::expected<std::string, std::string>;

// Makes a single pass over s_ with the cursor i_. Text outside classes is copied unchanged, and
// escapes are copied whole so that an escaped "[" or "]" never opens or closes a class.
class ClassTranslator {
 public:
  explicit ClassTranslator(std::string_view s) : s_(s) {}

  Result run() {
    std::string out;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\\') {
        if (i_ + 1 >= s_.size()) return std::unexpected(std::string("trailing \"\\\""));
        out += escape();
      } else if (c == '[') {
        ++i_;
        auto cls = parse_class();
        if (!cls) return cls;
        out += *cls;
      } else {
        out += c;
        ++i_;
      }
    }
    return out;
  }

 private:
  // One escape sequence, with the argument of "\u{...}", "\p{...}", "\P{...}" or "\k<...>".
  std::string escape() {
    const std::size_t start = i_;
    i_ += 2;
    const char d = s_[start + 1];
    const char open = d == 'k' ? '<' : '{';
    // The braced or angled argument is consumed up to its closer, so a "[" or "--" inside it is
    // not read as syntax. Without a closer, the escape runs to the end of the source.
    if ((d == 'u' || d == 'p' || d == 'P' || d == 'k') && i_ < s_.size() && s_[i_] == open) {
      const std::size_t close = s_.find(d == 'k' ? '>' : '}', i_);
      i_ = close == std::string_view::npos ? s_.size() : close + 1;
    }
    return std::string(s_.substr(start, std::min(i_, s_.size()) - start));
  }

  bool at(std::string_view two) const { return s_.substr(i_, two.size()) == two; }

  // Called after "["; consumes through the matching "]". Returns a PCRE2 expression that
  // matches one code point.
  Result parse_class() {
    const bool negated = i_ < s_.size() && s_[i_] == '^';
    if (negated) ++i_;
    std::string simple;                 // plain members, kept as class text
    std::vector<std::string> nested;    // nested classes, each an expression
    std::vector<std::string> operands;  // the operands of "--" or "&&"
    char op = 0;
    // Example: "[[a-z]--[aeiou]]" closes the operands "[a-z]" and "[aeiou]". Plain members mixed
    // with nested classes become an alternation inside "(?:...)".
    auto close_operand = [&]() {
      std::string operand;
      if (nested.empty()) {
        operand = "[" + simple + "]";
      } else if (simple.empty() && nested.size() == 1) {
        operand = nested.front();
      } else {
        operand = "(?:";
        if (!simple.empty()) operand += "[" + simple + "]|";
        for (std::size_t k = 0; k < nested.size(); ++k) operand += (k ? "|" : "") + nested[k];
        operand += ")";
      }
      operands.push_back(std::move(operand));
      simple.clear();
      nested.clear();
    };
    bool complex = false;
    while (true) {
      if (i_ >= s_.size()) return std::unexpected(std::string("unclosed \"[\""));
      const char c = s_[i_];
      if (c == ']') {
        ++i_;
        break;
      }
      // Operators are checked before escapes and nested classes. Because the operator is taken
      // from its first character, op holds '-' or '&'.
      if (at("--") || at("&&")) {
        const char this_op = c;
        // A single class level may use only one of "--" and "&&".
        if (op != 0 && op != this_op) {
          return std::unexpected(std::string("mixed class set operators"));
        }
        op = this_op;
        complex = true;
        close_operand();
        i_ += 2;
        continue;
      }
      if (c == '\\') {
        if (i_ + 1 >= s_.size()) return std::unexpected(std::string("trailing \"\\\""));
        if (s_[i_ + 1] == 'q') return std::unexpected(std::string("\"\\q{...}\" is not supported"));
        simple += escape();
        continue;
      }
      if (c == '[') {
        ++i_;
        auto inner = parse_class();
        if (!inner) return inner;
        nested.push_back(std::move(*inner));
        complex = true;
        continue;
      }
      simple += c;
      ++i_;
    }
    // A class with no nested class and no operator is returned as its own text, negation included.
    if (!complex) return std::string(negated ? "[^" : "[") + simple + "]";
    close_operand();
    std::string body;
    if (op == 0) {
      body = operands.front();
    } else {
      body = "(?:";
      for (std::size_t k = 1; k < operands.size(); ++k) {
        // Each operand after the first becomes a look-ahead in front of the first one: negative
        // for "--" and positive for "&&". "[[a-z]--[aeiou]]" thus becomes "(?:(?![aeiou])[a-z])".
        body += (op == '-' ? "(?!" : "(?=") + operands[k] + ")";
      }
      body += operands.front() + ")";
    }
    // A negated complex class is written as a negative look-ahead of the body, followed by "[^]"
    // to consume the code point.
    return negated ? "(?:(?!" + body + ")[^])" : body;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// A fresh translator is made for each call, so the cursor always starts at 0.
std::expected<std::string, std::string> translate_class_sets(std::string_view source) {
  return ClassTranslator(source).run();
}

}  // namespace vantri::plataforma::urlpattern

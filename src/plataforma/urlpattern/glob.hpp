// Glob patterns for window labels and URL scopes: "*" matches any run of characters (across "/"),
// "?" one character, "[...]" a class ("[!...]" or "[^...]" negated, "a-z" ranges), "\" escapes
// the next character; everything else matches itself. Matching never backtracks exponentially.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantri::plataforma::urlpattern {

class Glob {
 public:
  static std::expected<Glob, std::string> compile(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

  struct Element {
    enum class Kind { literal, any_one, any_run, set } kind = Kind::literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive
  };

 private:
  std::string pattern_;
  std::vector<Element> elements_;
};

}  // namespace vantri::plataforma::urlpattern

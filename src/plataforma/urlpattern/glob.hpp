// Glob patterns for window labels and URL scopes: "*" matches any run of characters (across "/"),
// "?" one character, "[...]" a class; everything else matches itself.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vantri::plataforma::urlpattern {

class Glob {
 public:
  static std::expected<Glob, std::string> compile(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;
};

}  // namespace vantri::plataforma::urlpattern

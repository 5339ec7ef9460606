// One compiled component of a URL pattern: its pattern string, its regular expression and the
// names of its groups (https://urlpattern.spec.whatwg.org/#component).
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/urlpattern/pattern_parser.hpp"
#include "plataforma/urlpattern/regex_engine.hpp"

namespace vantri::plataforma::urlpattern {

struct Component {
  std::string pattern_string;
  Regex regexp;
  std::vector<std::string> group_names;
  bool has_regexp_groups = false;

  // The protocol component matches one of the special schemes.
  bool matches_special_scheme() const;
};

// "compile a component".
std::expected<Component, UrlPatternError> compile_component(std::string_view input,
                                                            const EncodingCallback& encode,
                                                            const PatternOptions& options);

}  // namespace vantri::plataforma::urlpattern

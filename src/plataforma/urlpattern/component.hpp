// One compiled component of a URL pattern: its pattern string, its regular expression and the
// names of its groups (https://urlpattern.spec.whatwg.org/#component).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/urlpattern/pattern_parser.hpp"
#include "plataforma/urlpattern/regex_engine.hpp"

namespace vantri::plataforma::urlpattern {

struct Component {
  std::string pattern_string;
  Regex regexp;
  std::vector<std::string> group_names;
  // Per group: it is the whole body of a "?" repetition. ECMAScript refuses an iteration that
  // matches nothing, so such a group is unmatched, never empty; PCRE2 would capture "".
  std::vector<bool> empty_means_unmatched;
  bool has_regexp_groups = false;
  // The whole pattern is one unmodified full wildcard ("*"): any input without a line break
  // matches as its single group, with no need to run the expression.
  bool is_full_wildcard = false;

  // The regexp's match of the whole input: group values by name, in pattern order.
  std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> match(
      std::string_view input) const;

  // The protocol component matches one of the special schemes.
  bool matches_special_scheme() const;
};

// "compile a component".
std::expected<Component, UrlPatternError> compile_component(std::string_view input,
                                                            const EncodingCallback& encode,
                                                            const PatternOptions& options);

}  // namespace vantri::plataforma::urlpattern

// Parsing a pattern string into a part list and turning a part list back into a regular
// expression and a pattern string (https://urlpattern.spec.whatwg.org/#parsing-pattern-strings).
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type;
  std::string value;
  PartModifier modifier = PartModifier::none;
  std::string name, prefix, suffix;
};

// The "options" of the standard: a delimiter and a prefix code point (each ASCII or none).
struct PatternOptions {
  std::string delimiter;
  std::string prefix;
  bool ignore_case = false;
};

inline const PatternOptions kDefaultOptions{"", "", false};
inline const PatternOptions kHostnameOptions{".", "", false};
inline const PatternOptions kPathnameOptions{"/", "/", false};

// Canonicalises the fixed text of one component; an error makes the pattern invalid.
using EncodingCallback =
    std::function<std::expected<std::string, UrlPatternError>(std::string_view)>;

std::expected<std::vector<Part>, UrlPatternError> parse_pattern_string(
    std::string_view input, const PatternOptions& options, const EncodingCallback& encode);

struct RegexAndNames {
  std::string regexp;
  std::vector<std::string> names;
};
RegexAndNames generate_regular_expression(const std::vector<Part>& parts,
                                          const PatternOptions& options);
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);

}  // namespace vantri::plataforma::urlpattern

// "compile a component": parse, generate the expression and the pattern string, compile.
#include "plataforma/urlpattern/component.hpp"

#include <algorithm>
#include <array>

namespace vantri::plataforma::urlpattern {

// True when the compiled protocol expression accepts at least one of the six special scheme names;
// each name is tested in turn. For example, the pattern "http{s}?" gives true through "http".
bool Component::matches_special_scheme() const {
  static constexpr std::array<std::string_view, 6> kSpecial{"ftp",   "file", "http",
                                                            "https", "ws",   "wss"};
  return std::any_of(kSpecial.begin(), kSpecial.end(),
                     [&](std::string_view s) { return regexp.test(s); });
}

std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> Component::match(
    std::string_view input) const {
  // Inputs containing CR or LF skip this shortcut and go to the compiled expression, which then
  // decides them itself.
  if (is_full_wildcard && input.find_first_of("\r\n") == std::string_view::npos) {
    // A lone full-wildcard part is the only non-fixed part, so group_names holds exactly one name
    // here.
    return std::vector<std::pair<std::string, std::optional<std::string>>>{
        {group_names.front(), std::string(input)}};
  }
  auto groups = regexp.exec(input);
  if (!groups) return std::nullopt;
  std::vector<std::pair<std::string, std::optional<std::string>>> result;
  result.reserve(group_names.size());
  // The loop is bounded by both sizes, so a result from exec shorter than group_names is never
  // indexed past its end.
  for (std::size_t i = 0; i < group_names.size() && i < groups->size(); ++i) {
    std::optional<std::string>& value = (*groups)[i];
    // An empty capture in a group flagged in empty_means_unmatched becomes unmatched; e.g. pattern
    // "(a*)?" on input "" yields group "0" with no value rather than "".
    if (value && value->empty() && empty_means_unmatched[i]) value.reset();
    result.emplace_back(group_names[i], std::move(value));
  }
  return result;
}

// Parses the pattern into parts, turns the parts into an expression source and group names, then
// compiles that source. Parse and compile errors are returned; the pattern string is regenerated
// from the parts.
std::expected<Component, UrlPatternError> compile_component(std::string_view input,
                                                            const EncodingCallback& encode,
                                                            const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::unexpected(parts.error());
  auto [source, names] = generate_regular_expression(*parts, options);
  auto regexp = Regex::compile(source, options.ignore_case);
  if (!regexp) {
    return std::unexpected(UrlPatternError{"invalid regular expression: " + regexp.error()});
  }
  // True when any part carries its own expression rather than a wildcard or fixed text.
  const bool has_regexp_groups = std::any_of(
      parts->begin(), parts->end(), [](const Part& p) { return p.type == PartType::regexp; });
  const bool is_full_wildcard = parts->size() == 1 && (*parts)[0].type == PartType::full_wildcard &&
                                (*parts)[0].modifier == PartModifier::none &&
                                (*parts)[0].prefix.empty() && (*parts)[0].suffix.empty();
  // Fixed-text parts are skipped so that index i lines up with group_names, which
  // generate_regular_expression fills from the non-fixed parts in the same order.
  std::vector<bool> empty_means_unmatched;
  for (const Part& p : *parts) {
    if (p.type == PartType::fixed_text) continue;
    empty_means_unmatched.push_back(p.modifier == PartModifier::optional && p.prefix.empty() &&
                                    p.suffix.empty());
  }
  return Component{generate_pattern_string(*parts, options), std::move(*regexp), std::move(names),
                   std::move(empty_means_unmatched),         has_regexp_groups,  is_full_wildcard};
}

}  // namespace vantri::plataforma::urlpattern

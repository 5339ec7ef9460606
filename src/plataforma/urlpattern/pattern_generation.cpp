// From a part list back to text: "generate a regular expression and name list" and "generate a
// pattern string"
// (https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list).
#include "plataforma/urlpattern/pattern_parser.hpp"
#include "plataforma/urlpattern/tokenizer.hpp"

namespace vantri::plataforma::urlpattern {

namespace {

std::string_view modifier_string(PartModifier m) {
  switch (m) {
    case PartModifier::optional:
      return "?";
    case PartModifier::zero_or_more:
      return "*";
    case PartModifier::one_or_more:
      return "+";
    case PartModifier::none:
      break;
  }
  return "";
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Works byte by byte; all specials are ASCII, so bytes inside multi-byte UTF-8 sequences are never
// escaped.
std::string escape(std::string_view input, std::string_view specials) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    if (specials.find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

char32_t first_code_point(std::string_view s) {
  std::size_t next = 0;
  return decode_code_point(s, 0, next);
}

// The last code point of `s` equals the one-character string `cp`.
bool ends_with_code_point(std::string_view s, std::string_view cp) {
  // An empty cp gives false, so an empty options.prefix never forces grouping.
  return !cp.empty() && s.ends_with(cp);
}

}  // namespace

std::string escape_regexp_string(std::string_view input) {
  return escape(input, ".+*?^${}()[]|/\\");
}

std::string escape_pattern_string(std::string_view input) { return escape(input, "+*?:{}()\\"); }

RegexAndNames generate_regular_expression(const std::vector<Part>& parts,
                                          const PatternOptions& options) {
  RegexAndNames out;
  std::string& r = out.regexp;
  r = "^";
  // With delimiter "/" this gives "[^\/]+?": one or more non-delimiter characters, lazily.
  const std::string segment = "[^" + escape_regexp_string(options.delimiter) + "]+?";
  for (const Part& part : parts) {
    const std::string_view modifier = modifier_string(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        r += escape_regexp_string(part.value);
      } else {
        r += "(?:" + escape_regexp_string(part.value) + ")";
        r += modifier;
      }
      continue;
    }
    // Names are pushed only for non-fixed parts, in part order, which is the capture order of the
    // expression.
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard) value = segment;
    if (part.type == PartType::full_wildcard) value = ".*";
    const bool single =
        part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        r += "(" + value + ")";
        r += modifier;
      } else {
        // A repeated part without prefix or suffix puts one capture around all repetitions; e.g.
        // ":id+" gives "((?:[^\/]+?)+)".
        r += "((?:" + value + ")";
        r += modifier;
        r += ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      r += "(?:" + prefix + "(" + value + ")" + suffix + ")";
      r += modifier;
      continue;
    }
    // A repeated part with a prefix captures the first value and each further suffix, prefix and
    // value. "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))". The modifier itself is not
    // appended; only "*" adds a trailing "?" to make the whole group optional.
    r += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
         suffix + ")";
    if (part.modifier == PartModifier::zero_or_more) r += "?";
  }
  r += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  const std::string segment = "[^" + escape_regexp_string(options.delimiter) + "]+?";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const std::string_view modifier = modifier_string(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}";
        result += modifier;
      }
      continue;
    }
    // Parts without a name of their own got digit-led numbers from the parser, so they are written
    // without ":name".
    const bool custom_name = part.name.empty() || !is_ascii_digit(part.name[0]);
    // Braces are needed when there is a suffix, or when the prefix is something the parser would
    // not take as the prefix without braces.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // Without braces, ":id" followed by text starting with a name character, or by a numbered
    // group, would read back differently: "x" would lengthen the name and "(\d+)" would become the
    // name's expression. So these cases give "{:id}x" and "{:id}(\d+)".
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping =
            !next->value.empty() && is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }
    // If the previous text ends with the prefix character, an unbraced part would take that
    // character as its prefix on reparsing, so "/" followed by ":id" without a prefix becomes
    // "/{:id}".
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text &&
        ends_with_code_point(previous->value, options.prefix)) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment + ")";
    } else if (part.type == PartType::full_wildcard) {
      // "*" is written only where it cannot be read as a modifier on the part before it; otherwise
      // the explicit "(.*)" is used.
      if (!custom_name &&
          (!previous || previous->type == PartType::fixed_text ||
           previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(.*)";
      }
    }
    // The backslash keeps the suffix's first character from being read as part of the name; e.g.
    // suffix "x" gives "{:id\x}".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier;
  }
  return result;
}

}  // namespace vantri::plataforma::urlpattern

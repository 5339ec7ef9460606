// "parse a pattern string" (https://urlpattern.spec.whatwg.org/#parse-a-pattern-string): tokens
// in, parts out, with fixed text canonicalised through the component's encoding callback.
#include "plataforma/urlpattern/pattern_parser.hpp"

#include <algorithm>
#include <optional>

#include "plataforma/urlpattern/tokenizer.hpp"

namespace vantri::plataforma::urlpattern {

namespace {

constexpr std::string_view kFullWildcard = ".*";

std::string segment_wildcard(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

// Plain text is gathered into pending_fixed_value_ and flushed as one fixed_text part before each
// non-text part and at the end token.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard(options)) {}

  std::expected<std::vector<Part>, UrlPatternError> run();

 private:
  using Result = std::expected<void, UrlPatternError>;

  // Returns a pointer into tokens_ and advances only on a type match; on a miss index_ stays where
  // it is.
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    if (auto* t = try_consume(TokenType::other_modifier)) return t;
    return try_consume(TokenType::asterisk);
  }
  // A "*" is a full wildcard only when no name precedes it; in ":foo*" it is left to be taken as a
  // modifier.
  const Token* try_consume_regexp_or_wildcard(const Token* name) {
    auto* t = try_consume(TokenType::regexp);
    if (!name && !t) t = try_consume(TokenType::asterisk);
    return t;
  }
  // Collects character and escaped-character tokens, such as the prefix or suffix inside "{...}".
  std::string consume_text() {
    std::string result;
    for (;;) {
      auto* t = try_consume(TokenType::character);
      if (!t) t = try_consume(TokenType::escaped_char);
      if (!t) return result;
      result += t->value;
    }
  }
  Result maybe_add_part_from_pending_fixed_value();
  Result add_part(std::string prefix, const Token* name, const Token* regexp_or_wildcard,
                  std::string suffix, const Token* modifier);

  std::vector<Token> tokens_;
  // Held by reference, so the caller's options and callback must outlive the parser;
  // parse_pattern_string runs it at once.
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  // Source of the names "0", "1", ... for groups without a name of their own.
  std::size_t next_numeric_name_ = 0;
};

PatternParser::Result PatternParser::maybe_add_part_from_pending_fixed_value() {
  if (pending_fixed_value_.empty()) return {};
  // The whole gathered run is encoded as one piece. On failure the error returns before anything
  // is cleared.
  auto encoded = encode_(pending_fixed_value_);
  if (!encoded) return std::unexpected(encoded.error());
  pending_fixed_value_.clear();
  parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), PartModifier::none, "", "", ""});
  return {};
}

PatternParser::Result PatternParser::add_part(std::string prefix, const Token* name_token,
                                              const Token* regexp_or_wildcard, std::string suffix,
                                              const Token* modifier_token) {
  PartModifier modifier = PartModifier::none;
  if (modifier_token) {
    modifier = modifier_token->value == "?"   ? PartModifier::optional
               : modifier_token->value == "*" ? PartModifier::zero_or_more
                                              : PartModifier::one_or_more;
  }
  // Braced text without a name, expression or modifier is plain text and joins the pending run.
  if (!name_token && !regexp_or_wildcard && modifier == PartModifier::none) {
    pending_fixed_value_ += prefix;
    return {};
  }
  if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return r;
  // "{text}?" becomes a fixed_text part with a modifier. Empty braced text such as "{}?" adds no
  // part.
  if (!name_token && !regexp_or_wildcard) {
    if (prefix.empty()) return {};
    auto encoded = encode_(prefix);
    if (!encoded) return std::unexpected(encoded.error());
    parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, "", "", ""});
    return {};
  }
  std::string regexp_value;
  if (!regexp_or_wildcard) {
    regexp_value = segment_wildcard_;
  } else if (regexp_or_wildcard->type == TokenType::asterisk) {
    regexp_value = kFullWildcard;
  } else {
    regexp_value = regexp_or_wildcard->value;
  }
  PartType type = PartType::regexp;
  // An expression equal to a wildcard source is stored as that wildcard type with an empty value;
  // e.g. "(.*)" becomes a full_wildcard.
  if (regexp_value == segment_wildcard_) {
    type = PartType::segment_wildcard;
    regexp_value.clear();
  } else if (regexp_value == kFullWildcard) {
    type = PartType::full_wildcard;
    regexp_value.clear();
  }
  std::string name;
  if (name_token) {
    name = name_token->value;
  } else if (regexp_or_wildcard) {
    name = std::to_string(next_numeric_name_++);
  }
  // Names must be unique across the component; ":id/:id" fails here.
  if (std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; })) {
    return std::unexpected(UrlPatternError{"duplicate group name \"" + name + "\""});
  }
  // Prefix and suffix are encoded separately from the pending text.
  auto encoded_prefix = encode_(prefix);
  if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
  auto encoded_suffix = encode_(suffix);
  if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
  parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                        std::move(*encoded_prefix), std::move(*encoded_suffix)});
  return {};
}

std::expected<std::vector<Part>, UrlPatternError> PatternParser::run() {
  while (index_ < tokens_.size()) {
    // At most one character token is read ahead as a possible prefix for a following name or
    // expression.
    const Token* char_token = try_consume(TokenType::character);
    const Token* name_token = try_consume(TokenType::name);
    const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
    if (name_token || regexp_or_wildcard) {
      std::string prefix = char_token ? std::string(char_token->value) : "";
      // Only the configured prefix character stays a prefix. For "a:id" with prefix "/", the "a"
      // moves to the pending text.
      if (!prefix.empty() && prefix != options_.prefix) {
        pending_fixed_value_ += prefix;
        prefix.clear();
      }
      if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return std::unexpected(r.error());
      const Token* modifier = try_consume_modifier();
      if (auto r = add_part(std::move(prefix), name_token, regexp_or_wildcard, "", modifier); !r) {
        return std::unexpected(r.error());
      }
      continue;
    }
    const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_char);
    if (fixed) {
      pending_fixed_value_ += fixed->value;
      continue;
    }
    // A group reads optional text, then an optional name and expression, then optional text, and
    // must end with "}", optionally followed by a modifier.
    if (try_consume(TokenType::open)) {
      std::string prefix = consume_text();
      name_token = try_consume(TokenType::name);
      regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      std::string suffix = consume_text();
      if (!try_consume(TokenType::close)) {
        return std::unexpected(UrlPatternError{"expected \"}\" in pattern"});
      }
      const Token* modifier = try_consume_modifier();
      if (auto r = add_part(std::move(prefix), name_token, regexp_or_wildcard, std::move(suffix),
                            modifier);
          !r) {
        return std::unexpected(r.error());
      }
      continue;
    }
    // Any other token flushes the pending text and must be the end token, or parsing fails.
    if (auto r = maybe_add_part_from_pending_fixed_value(); !r) return std::unexpected(r.error());
    if (!try_consume(TokenType::end)) {
      return std::unexpected(UrlPatternError{"unexpected token in pattern"});
    }
  }
  return std::move(parts_);
}

}  // namespace

std::expected<std::vector<Part>, UrlPatternError> parse_pattern_string(
    std::string_view input, const PatternOptions& options, const EncodingCallback& encode) {
  auto tokens = tokenize(input, TokenizePolicy::strict);
  if (!tokens) return std::unexpected(tokens.error());
  return PatternParser(std::move(*tokens), options, encode).run();
}

}  // namespace vantri::plataforma::urlpattern

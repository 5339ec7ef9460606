// The URL Pattern tokenizer (https://urlpattern.spec.whatwg.org/#tokenizing): splits a pattern
// string into tokens. Works on UTF-8; token indices and values are byte offsets into the input.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::plataforma::urlpattern {

enum class TokenType {
  open,            // "{"
  close,           // "}"
  regexp,          // "(...)"
  name,            // ":name"
  character,       // any other code point
  escaped_char,    // "\x"
  other_modifier,  // "?" or "+"
  asterisk,        // "*"
  end,
  invalid_char,  // only with the lenient policy
};

enum class TokenizePolicy { strict, lenient };

struct Token {
  TokenType type;
  std::size_t index;  // where the token starts in the input
  std::string_view value;
};

// Decodes one UTF-8 code point at `pos`; returns the code point and sets `next`. Malformed bytes
// decode as U+FFFD one byte at a time (inputs are checked for valid UTF-8 before tokenizing).
char32_t decode_code_point(std::string_view s, std::size_t pos, std::size_t& next);

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool is_valid_utf8(std::string_view s);

// "is a valid name code point": ID_Start (or "$", "_") first, ID_Continue (or "$", ZWNJ, ZWJ)
// after.
bool is_valid_name_code_point(char32_t c, bool first);

// The token list refers to `input`, which must outlive it.
std::expected<std::vector<Token>, UrlPatternError> tokenize(std::string_view input,
                                                            TokenizePolicy policy);

}  // namespace vantri::plataforma::urlpattern

// Rewrites the character classes of ECMAScript's "v" flag (nested classes, "--" difference and
// "&&" intersection) into PCRE2 syntax, which has no class set operations: a difference or an
// intersection becomes a look-ahead in front of a one-character match.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vantri::plataforma::urlpattern {

// `source` with every class written the way PCRE2 reads it; plain classes stay as they are.
std::expected<std::string, std::string> translate_class_sets(std::string_view source);

}  // namespace vantri::plataforma::urlpattern

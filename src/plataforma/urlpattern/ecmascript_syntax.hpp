// Refuses regular-expression syntax that PCRE2 accepts but ECMAScript's Unicode mode does not
// (recursion, possessive quantifiers, atomic groups, inline flags, escapes such as "\H"), so a
// pattern valid here is valid in a browser too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantri::plataforma::urlpattern {

// A short description of the first construct ECMAScript would refuse, or nothing.
std::optional<std::string> ecmascript_syntax_error(std::string_view source);

}  // namespace vantri::plataforma::urlpattern

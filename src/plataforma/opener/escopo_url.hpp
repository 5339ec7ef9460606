// The URL scope of the opener's URL command: which URLs a page may have opened.
#pragma once

#include <string_view>

#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::plataforma::opener {

// True when `url` matches the "url" glob of at least one allowed entry of `escopo` and of no
// denied entry. No scope admits nothing. Entries without a string "url" are ignored; a denied
// pattern that does not compile refuses every URL, so a broken deny entry never widens access.
bool url_no_escopo(const shell::EscopoComando* escopo, std::string_view url);

}  // namespace vantri::plataforma::opener

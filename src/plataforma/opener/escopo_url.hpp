// The URL scope of the opener's URL command, and the schemes the opener ever hands to the system.
#pragma once

#include <string_view>

#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::plataforma::opener {

// True when `url` matches the "url" glob of at least one allowed entry of `escopo` and of no
// denied entry. No scope admits nothing. Entries without a string "url" are ignored; a denied
// pattern that does not compile refuses every URL, so a broken deny entry never widens access.
bool url_no_escopo(const shell::EscopoComando* escopo, std::string_view url);

// True for the schemes (without ":", lower case as the URL parser gives them) whose URLs may be
// handed to the system's default handler at all: http, https, mailto and tel. Any other scheme
// (ssh, smb, file, a desktop program's own) would reach a handler a web page has no business
// launching.
bool esquema_entregavel(std::string_view esquema);

}  // namespace vantri::plataforma::opener

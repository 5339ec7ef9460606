// Compiles the capability's page and window patterns: remote URL patterns widened so that they
// match every path, query and fragment, and window labels as globs.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "plataforma/urlpattern/glob.hpp"
#include "plataforma/urlpattern/url_pattern.hpp"

namespace vantri::config {

// Compiles `texto` as a URL Pattern constructor string, then widens it: a search or hash left
// unspecified or empty becomes "*", and a pathname left unspecified, empty or "/" becomes "*".
std::expected<plataforma::urlpattern::UrlPattern, std::string> compilar_padrao_remoto(
    std::string_view texto);

std::expected<plataforma::urlpattern::Glob, std::string> compilar_padrao_janela(
    std::string_view texto);

}  // namespace vantri::config

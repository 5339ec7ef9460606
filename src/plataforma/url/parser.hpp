// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser), with the state
// override that the URL API's setters use.
#pragma once

#include <optional>
#include <string_view>

#include "plataforma/url/registro.hpp"

namespace vantri::plataforma::url::detalhe {

// https://url.spec.whatwg.org/#scheme-start-state and the states after it.
enum class Estado {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

enum class Resultado { ok, falha };

// Without `state_override`, `url` must be a fresh record and `input` is trimmed of leading and
// trailing C0 controls and spaces first. With it, `url` is the record being modified; whatever
// the result, the record holds what the algorithm left in it.
Resultado basic_url_parse(std::string_view input, const VistaBase* base, Registro& url,
                          std::optional<Estado> state_override = std::nullopt);

}  // namespace vantri::plataforma::url::detalhe

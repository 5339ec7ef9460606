// The release record an update endpoint answers with: reading it from JSON text into a Lancamento.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/atualizador/erro.hpp"
#include "plataforma/semver/semver.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::plataforma::atualizador {

// A release offered by the endpoint: its version, notes, date and the file with its signature.
struct Lancamento {
  semver::Version versao;
  std::optional<std::string> notas;
  std::optional<std::string> data_publicacao;
  url::Url url;
  std::string assinatura;  // the signature file's text or its Base64, as the record gave it
};

// Reads {"version", "notes"?, "pub_date"?, and "url" + "signature" either under
// "platforms"[plataforma] or at the top level}. The platform entry wins when both are present.
// The file's URL must use https.
std::expected<Lancamento, ErroAtualizador> ler_registro_lancamento(std::string_view json,
                                                                   std::string_view plataforma);

}  // namespace vantri::plataforma::atualizador

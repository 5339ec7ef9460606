// Filling an update endpoint template: "{{target}}", "{{arch}}" and "{{current_version}}", whether
// written with braces or with the braces percent-encoded as a URL parser leaves them.
#pragma once

#include <string>
#include <string_view>

namespace vantri::plataforma::atualizador {

struct ValoresEndpoint {
  std::string_view alvo;         // "{{target}}"
  std::string_view arquitetura;  // "{{arch}}"
  std::string_view versao;       // "{{current_version}}"
};

std::string preencher_endpoint(std::string_view modelo, const ValoresEndpoint& valores);

}  // namespace vantri::plataforma::atualizador

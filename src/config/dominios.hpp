// The service's and the age-verification provider's domains, compiled in (lower-case ASCII).
#pragma once

#include <string_view>

namespace vantri::config {

inline constexpr std::string_view DOMINIO_SERVICO = VANTRI_DOMINIO_SERVICO;
inline constexpr std::string_view DOMINIO_VERIFICACAO = VANTRI_DOMINIO_VERIFICACAO;

}  // namespace vantri::config

// The embedded-asset table: the placeholder page, Brotli-compressed at build time, referenced
// where the program stores it.
#include <cstdint>

#include "config/configuracao.hpp"

namespace vantri::config {

extern const std::uint8_t INDEX_HTML_BR[];
extern const std::uint64_t INDEX_HTML_BR_TAMANHO;

plataforma::shell::Recursos recursos_embutidos() {
  plataforma::shell::Recursos recursos;
  recursos.entradas.emplace("/index.html",
                            plataforma::shell::Recurso{{INDEX_HTML_BR, INDEX_HTML_BR_TAMANHO}});
  return recursos;
}

}  // namespace vantri::config

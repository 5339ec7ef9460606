// PLACEHOLDER: the generated configuration replaces this.
#include "config/configuracao.hpp"

namespace vantri::config {

plataforma::shell::Recursos recursos_embutidos() { return {}; }

plataforma::shell::ConfiguracaoApp montar_configuracao_app(plataforma::shell::Recursos recursos) {
  plataforma::shell::ConfiguracaoApp c;
  c.nome_produto = "Vantri";
  c.versao = "0.3.0";
  c.identificador = "ai.vantri.desktop";
  c.recursos = std::move(recursos);
  return c;
}

}  // namespace vantri::config

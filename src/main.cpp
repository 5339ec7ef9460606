// PLACEHOLDER entry point: the start-up sequence replaces this.
#include <cstdio>

#include "app/configurar_app.hpp"
#include "cofre_bio/despachar_comando.hpp"
#include "config/configuracao.hpp"
#include "plataforma/atualizador/atualizador.hpp"
#include "plataforma/opener/opener.hpp"
#include "plataforma/shell/construtor_app.hpp"

int main() {
  using namespace vantri;
  plataforma::shell::ConstrutorApp construtor;
  construtor.registrar_plugin(plataforma::opener::criar_opener())
      .registrar_plugin(plataforma::atualizador::criar_plugin_atualizador())
      .manipulador_comandos(cofre_bio::despachar_comando)
      .gancho_configuracao(app::configurar_app);
  auto resultado = plataforma::shell::rodar_app(
      std::move(construtor), config::montar_configuracao_app(config::recursos_embutidos()));
  if (!resultado) {
    std::fprintf(stderr, "erro ao subir o Vantri: %s\n", resultado.error().c_str());
    return 101;
  }
  return *resultado;
}

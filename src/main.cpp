// The program's entry point: puts the shell together (opener and update plug-ins, the vault's
// command dispatcher, the setup hook), builds the configuration on a thread with an 8 MiB stack,
// then hands the main thread to the shell's event loop. Arguments and environment are not read.
#include <cstdio>

#include "app/configurar_app.hpp"
#include "cofre_bio/despachar_comando.hpp"
#include "cofre_bio/servicos_cofre.hpp"
#include "config/configuracao.hpp"
#include "config/thread_configuracao.hpp"
#include "plataforma/atualizador/atualizador.hpp"
#include "plataforma/biometria/fprintd/apresentador_gtk.hpp"
#include "plataforma/biometria/fprintd/biometria_fprintd.hpp"
#include "plataforma/chaveiro/secret_service/chaveiro_secret_service.hpp"
#include "plataforma/opener/opener.hpp"
#include "plataforma/shell/construtor_app.hpp"

namespace {

constexpr int STATUS_FALHA = 101;

}  // namespace

int main() {
  using namespace vantri;
  plataforma::shell::ConstrutorApp construtor;
  construtor.registrar_plugin(plataforma::opener::criar_opener())
      .registrar_plugin(plataforma::atualizador::criar_plugin_atualizador())
      .manipulador_comandos(cofre_bio::despachar_comando)
      .gancho_configuracao(app::configurar_app)
      .gerenciar(std::make_shared<cofre_bio::ServicosCofre>(cofre_bio::ServicosCofre{
          plataforma::chaveiro::secret_service::criar_chaveiro_secret_service(),
          plataforma::biometria::fprintd::criar_biometria_fprintd(
              plataforma::biometria::fprintd::criar_apresentador_gtk())}));

  auto configuracao =
      config::montar_em_thread(config::recursos_embutidos(), config::montar_configuracao_app);
  if (!configuracao) return STATUS_FALHA;

  auto resultado = plataforma::shell::rodar_app(std::move(construtor), std::move(*configuracao));
  if (!resultado) {
    std::fprintf(stderr, "erro ao subir o Vantri: %s\n", resultado.error().c_str());
    return STATUS_FALHA;
  }
  return *resultado;
}

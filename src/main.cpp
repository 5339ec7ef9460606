// The program's entry point: puts the shell together (opener and update plug-ins, the vault's
// command dispatcher, the setup hook), builds the configuration on a thread with an 8 MiB stack,
// then hands the main thread to the shell's event loop. Arguments and environment are not read.
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/configurar_app.hpp"
#include "cofre_bio/despachar_comando.hpp"
#include "cofre_bio/servicos_cofre.hpp"
#include "config/configuracao.hpp"
#include "plataforma/atualizador/atualizador.hpp"
#include "plataforma/biometria/fprintd/apresentador_gtk.hpp"
#include "plataforma/biometria/fprintd/biometria_fprintd.hpp"
#include "plataforma/chaveiro/secret_service/chaveiro_secret_service.hpp"
#include "plataforma/opener/opener.hpp"
#include "plataforma/shell/construtor_app.hpp"

namespace {

using vantri::plataforma::shell::ConfiguracaoApp;
using vantri::plataforma::shell::Recursos;

constexpr int STATUS_FALHA = 101;
constexpr std::size_t PILHA_CONFIGURACAO = 8u * 1024 * 1024;

// What the configuration thread is given and what it gives back.
struct MontagemConfiguracao {
  Recursos recursos;
  std::optional<ConfiguracaoApp> configuracao;
};

void* montar(void* dados) {
  pthread_setname_np(pthread_self(), "vantri-config");
  auto& montagem = *static_cast<MontagemConfiguracao*>(dados);
  try {
    montagem.configuracao = vantri::config::montar_configuracao_app(std::move(montagem.recursos));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a configuração não pôde ser montada: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "a configuração não pôde ser montada\n");
  }
  return nullptr;
}

// Builds the configuration on its own thread and waits for it; status 101 on any failure.
std::optional<ConfiguracaoApp> montar_configuracao() {
  MontagemConfiguracao montagem{vantri::config::recursos_embutidos(), std::nullopt};
  pthread_attr_t atributos;
  pthread_attr_init(&atributos);
  int erro = pthread_attr_setstacksize(&atributos, PILHA_CONFIGURACAO);
  pthread_t thread{};
  if (erro == 0) erro = pthread_create(&thread, &atributos, montar, &montagem);
  pthread_attr_destroy(&atributos);
  if (erro != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(erro));
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  if (!montagem.configuracao) {
    std::fprintf(stderr, "a configuração gerada falhou durante a criação\n");
  }
  return std::move(montagem.configuracao);
}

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

  auto configuracao = montar_configuracao();
  if (!configuracao) return STATUS_FALHA;

  auto resultado = plataforma::shell::rodar_app(std::move(construtor), std::move(*configuracao));
  if (!resultado) {
    std::fprintf(stderr, "erro ao subir o Vantri: %s\n", resultado.error().c_str());
    return STATUS_FALHA;
  }
  return *resultado;
}

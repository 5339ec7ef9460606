// rodar_app on GTK 4: checks the display, builds the application core, runs a GtkApplication
// (which never parses the process's arguments) and calls the setup hook once when it is ready.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "plataforma/shell/aplicacao_gtk.hpp"
#include "plataforma/shell/construtor_app.hpp"
#include "plataforma/shell/cookies.hpp"
#include "plataforma/shell/downloads_webkit.hpp"
#include "plataforma/shell/esquema_local.hpp"
#include "plataforma/shell/icone_janela.hpp"
#include "plataforma/shell/menu_padrao.hpp"
#include "plataforma/shell/objeto_g.hpp"

namespace vantri::plataforma::shell {

namespace {

constexpr int STATUS_FALHA_CONFIGURACAO = 101;

// What the start-up and activation handlers share for one run of the loop.
struct Execucao {
  std::shared_ptr<AplicacaoGtk> app;
  IconeJanela icone;
  bool configurado = false;
  std::optional<int> status_falha;
};

void ao_iniciar(GtkApplication* gtk, gpointer dados) {
  auto& execucao = *static_cast<Execucao*>(dados);
  const ConfiguracaoApp& configuracao = execucao.app->configuracao();
  instalar_menu_padrao(gtk, configuracao.nome_produto);
  servir_conteudo_local(webkit_web_context_get_default(), configuracao.recursos);
  acompanhar_downloads(webkit_network_session_get_default());
  guardar_cookies(webkit_network_session_get_default(), execucao.app->resolver_diretorio_dados());
  // A missing icon is not worth failing for: the window manager's default stands in.
  if (auto icone = instalar_icone_janela(configuracao.icone_janela, configuracao.identificador)) {
    execucao.icone = std::move(*icone);
  }
  execucao.app->ligar(gtk);
  execucao.app->iniciar_plugins();
}

void ao_ativar(GtkApplication* gtk, gpointer dados) {
  auto& execucao = *static_cast<Execucao*>(dados);
  if (execucao.configurado) {
    // Activated again (a second launch): show what is there; never a second setup.
    if (GtkWindow* janela = gtk_application_get_active_window(gtk)) gtk_window_present(janela);
    return;
  }
  execucao.configurado = true;
  if (auto resultado = execucao.app->configurar(); !resultado) {
    std::fprintf(stderr, "Failed to setup app: %s\n", resultado.error().c_str());
    execucao.status_falha = STATUS_FALHA_CONFIGURACAO;
    g_application_quit(G_APPLICATION(gtk));
  }
}

void fechar_janelas(GtkApplication* gtk) {
  while (GList* janelas = gtk_application_get_windows(gtk)) {
    gtk_window_destroy(GTK_WINDOW(janelas->data));
  }
}

}  // namespace

std::expected<int, std::string> rodar_app(ConstrutorApp construtor, ConfiguracaoApp configuracao) {
  if (!gtk_init_check()) {
    const char* tela = std::getenv("DISPLAY");
    return std::unexpected(std::string("no display could be opened (DISPLAY=") +
                           (tela != nullptr ? tela : "") + ")");
  }
  if (!g_application_id_is_valid(configuracao.identificador.c_str())) {
    return std::unexpected("the application identifier is not valid: " +
                           configuracao.identificador);
  }
  g_set_prgname(configuracao.identificador.c_str());
  g_set_application_name(configuracao.nome_produto.c_str());

  Execucao execucao{std::make_shared<AplicacaoGtk>(std::move(construtor), std::move(configuracao)),
                    {},
                    false,
                    std::nullopt};
  auto gtk = ObjetoG<GtkApplication>::assumir(gtk_application_new(
      execucao.app->configuracao().identificador.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect(gtk.get(), "startup", G_CALLBACK(ao_iniciar), &execucao);
  g_signal_connect(gtk.get(), "activate", G_CALLBACK(ao_ativar), &execucao);

  const int status = g_application_run(G_APPLICATION(gtk.get()), 0, nullptr);

  fechar_janelas(gtk.get());
  execucao.app->ligar(nullptr);
  if (execucao.status_falha) return *execucao.status_falha;
  return status != 0 ? status : execucao.app->codigo_saida();
}

}  // namespace vantri::plataforma::shell

// The setup hook: the update task first (so it runs even if the window fails), then the shared
// download map, the start URL and the main window with its policy (and the window's own limit on
// hand-offs), download, and camera and microphone callbacks.
#include "app/configurar_app.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/permissoes_midia.hpp"
#include "app/politica_navegacao.hpp"
#include "app/tarefa_atualizacao.hpp"
#include "app/tratar_download.hpp"

namespace vantri::app {

namespace shell = plataforma::shell;

std::expected<void, std::string> configurar_app(shell::ControleApp app) {
  shell::ControleApp para_atualizacao = app;
  app.disparar_tarefa(
      [c = std::move(para_atualizacao)]() mutable { tarefa_atualizacao(std::move(c)); });

  auto mapa = std::make_shared<MapaDownloads>();
  auto midia = std::make_shared<PermissoesMidia>();

  auto url = plataforma::url::Url::parse(URL_INICIAL);
  if (!url) {
    std::fprintf(stderr, "ENTRADA precisa ser URL valida: %s\n", url.error().mensagem.c_str());
    std::exit(101);
  }

  shell::AtributosJanela janela{
      .rotulo = std::string(ROTULO_JANELA),
      .conteudo = shell::PaginaExterna{std::move(*url)},
      .titulo = std::string(TITULO_JANELA),
      .tamanho_interno = {1100, 780},
      .largura_minima = 380,
      .altura_minima = 560,
      .redimensionavel = true,
      .agente_usuario = std::string(AGENTE_USUARIO),
      .ao_navegar =
          [app, limite = std::make_shared<LimiteEntregas>()](const plataforma::url::Url& destino,
                                                             const shell::OrigemNavegacao& origem) {
            return politica_navegacao(app, *limite, destino, origem);
          },
      .ao_baixar =
          [app, mapa](const shell::Webview& webview, shell::EventoDownload& evento) {
            return tratar_download(app, *mapa, webview, evento);
          },
      .ao_pedir_midia = {[midia](const shell::PedidoMidia& p) { return midia->decidir(p); },
                         [midia](const shell::PedidoMidia& p, shell::DispositivosMidia perguntados,
                                 bool permitido) { midia->lembrar(p, perguntados, permitido); }},
  };
  return app.criar_janela_web(std::move(janela));
}

}  // namespace vantri::app

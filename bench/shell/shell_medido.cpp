// The shell measured the way the baseline is: "carga URI" opens one window through rodar_app and
// prints the time from start to the first finished load and the RSS then; "ponte" runs the same
// round-trip page through window.vantri.invoke and the command gate.
#include <brotli/encode.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "medida.hpp"
#include "pagina_medicao.hpp"
#include "plataforma/shell/chamada_pagina.hpp"
#include "plataforma/shell/construtor_app.hpp"

namespace {

namespace shell = vantri::plataforma::shell;
const auto INICIO = std::chrono::steady_clock::now();

std::vector<std::uint8_t> comprimir(const std::string& texto) {
  std::vector<std::uint8_t> saida(BrotliEncoderMaxCompressedSize(texto.size()) + 64);
  std::size_t n = saida.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, texto.size(),
                        reinterpret_cast<const std::uint8_t*>(texto.data()), &n, saida.data());
  saida.resize(n);
  return saida;
}

struct Estado {
  std::string modo;
  std::optional<shell::ControleApp> app;
};

void ao_carregar(WebKitWebView*, WebKitLoadEvent evento, gpointer dados) {
  auto* estado = static_cast<Estado*>(dados);
  if (evento != WEBKIT_LOAD_FINISHED || estado->modo != "carga") return;
  std::printf("{\"carga_ms\": %.1f, \"rss_kib\": %ld}\n", vantri::bench::ms_desde(INICIO),
              vantri::bench::rss_kib());
  std::fflush(stdout);
  estado->app->sair(0);
}

void ao_titulo(WebKitWebView* webview, GParamSpec*, gpointer dados) {
  const char* titulo = webkit_web_view_get_title(webview);
  if (titulo == nullptr || std::strncmp(titulo, "resultado:", 10) != 0) return;
  std::printf("%s\n", titulo + 10);
  std::fflush(stdout);
  static_cast<Estado*>(dados)->app->sair(0);
}

// The one webview of the run, to watch its load and title.
WebKitWebView* webview_criada() {
  GListModel* lista = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(lista); ++i) {
    auto* janela = GTK_WINDOW(g_list_model_get_item(lista, i));
    g_object_unref(janela);
    for (GtkWidget* w = gtk_widget_get_first_child(gtk_window_get_child(janela)); w != nullptr;
         w = gtk_widget_get_next_sibling(w)) {
      if (WEBKIT_IS_WEB_VIEW(w)) return WEBKIT_WEB_VIEW(w);
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s carga URI | ponte\n", argv[0]);
    return 2;
  }
  Estado estado{argv[1], std::nullopt};
  const std::string uri = argc > 2 ? argv[2] : "";

  shell::ConfiguracaoApp configuracao;
  configuracao.nome_produto = "Vantri";
  configuracao.identificador = "ai.vantri.bench.shell";
  const auto pagina =
      comprimir(vantri::bench::pagina_medicao("ponte", "window.vantri.invoke('eco', {i})"));
  configuracao.recursos.entradas["/index.html"] = shell::Recurso{pagina};
  configuracao.tabela_comandos.comandos_admitidos["eco"].push_back(
      {shell::ConteudoLocal{},
       {*vantri::plataforma::urlpattern::Glob::compile("main")},
       {},
       std::nullopt});

  shell::ConstrutorApp construtor;
  construtor
      .manipulador_comandos([](shell::ChamadaPagina& chamada) {
        std::move(chamada.respondedor).resolver(std::get<vantri::Json>(chamada.argumentos).dump());
        return true;
      })
      .gancho_configuracao([&](shell::ControleApp app) -> std::expected<void, std::string> {
        estado.app = app;
        shell::ConteudoJanela conteudo = shell::PaginaLocal{"/index.html"};
        if (estado.modo == "carga") {
          conteudo = shell::PaginaExterna{*vantri::plataforma::url::Url::parse(uri)};
        }
        if (auto r = app.criar_janela_web(shell::AtributosJanela{.rotulo = "main",
                                                                 .conteudo = std::move(conteudo),
                                                                 .titulo = "Vantri",
                                                                 .tamanho_interno = {1100, 780},
                                                                 .largura_minima = 380,
                                                                 .altura_minima = 560,
                                                                 .redimensionavel = true,
                                                                 .agente_usuario = std::nullopt,
                                                                 .ao_navegar = {},
                                                                 .ao_baixar = {},
                                                                 .ao_pedir_midia = {}});
            !r) {
          return r;
        }
        WebKitWebView* webview = webview_criada();
        g_signal_connect(webview, "load-changed", G_CALLBACK(ao_carregar), &estado);
        g_signal_connect(webview, "notify::title", G_CALLBACK(ao_titulo), &estado);
        return {};
      });
  auto status = shell::rodar_app(std::move(construtor), std::move(configuracao));
  estado.app.reset();
  return status.value_or(101);
}

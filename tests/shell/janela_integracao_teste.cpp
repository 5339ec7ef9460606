// Windows of the real shell under Xvfb, on pages of a local HTTP server: the attributes and user
// agent the program asks for, the navigation policy for every frame, no second window, downloads
// with the handler's destination (none from a frame without a person's click), and a setup hook
// whose failure ends the run with status 101.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <fstream>
#include <future>
#include <map>
#include <mutex>

#include "shell/ambiente_grafico.hpp"
#include "shell/app_teste.hpp"
#include "shell/servidor_http_teste.hpp"

namespace vantri::testes {
namespace {

namespace shell = plataforma::shell;

// Set as the window's user agent and checked both in the web view's settings and on every request
// the server logged.
constexpr const char* AGENTE = "AgenteDeTeste/1.0 (vantri)";

// All tests in the suite share one graphical environment, made before the first test and deleted
// after the last.
class JanelaIntegracao : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ambiente_ = new AmbienteGrafico(); }
  static void TearDownTestSuite() {
    delete ambiente_;
    ambiente_ = nullptr;
  }
  static AmbienteGrafico* ambiente_;
};
AmbienteGrafico* JanelaIntegracao::ambiente_ = nullptr;

// Keeps only the top-level windows that are GtkApplicationWindow; the reference
// g_list_model_get_item adds is dropped at once, so the returned pointers hold no reference of
// their own.
std::vector<GtkWindow*> janelas_do_app() {
  std::vector<GtkWindow*> janelas;
  GListModel* lista = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(lista); ++i) {
    auto* janela = GTK_WINDOW(g_list_model_get_item(lista, i));
    if (GTK_IS_APPLICATION_WINDOW(janela)) janelas.push_back(janela);
    g_object_unref(janela);
  }
  return janelas;
}

// Looks only at the direct children of the window's child widget and returns null when none of
// them is a web view.
WebKitWebView* webview_de(GtkWindow* janela) {
  for (GtkWidget* w = gtk_widget_get_first_child(gtk_window_get_child(janela)); w != nullptr;
       w = gtk_widget_get_next_sibling(w)) {
    if (WEBKIT_IS_WEB_VIEW(w)) return WEBKIT_WEB_VIEW(w);
  }
  return nullptr;
}

// Runs `verificar` on the main loop every 50 ms until it returns true.
struct Sonda {
  std::function<bool()> verificar;
  // Returning G_SOURCE_REMOVE once verificar succeeds stops the timeout; the Sonda's address is
  // the source's data, so it must stay alive until then.
  static gboolean passo(gpointer dados) {
    return static_cast<Sonda*>(dados)->verificar() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }
};

// Runs the application `construtor` sets up, with a fresh test configuration, for at most 60 s.
std::expected<int, std::string> rodar_janela(shell::ConstrutorApp construtor) {
  PaginasEmbutidas guardadas;
  // At most 60 s; the result is the run's exit status or an error string.
  return rodar_com_limite(std::move(construtor),
                          configuracao_teste(identificador_unico(), {}, guardadas, {}),
                          std::chrono::seconds(60));
}

// Starts from local attributes labelled "main" and swaps the content for the external page; the
// URL is dereferenced unchecked.
shell::AtributosJanela janela_remota(const std::string& url) {
  auto atributos = janela_local("main", "/");
  atributos.conteudo = shell::PaginaExterna{*plataforma::url::Url::parse(url)};
  return atributos;
}

TEST_F(JanelaIntegracao, AtributosEAgenteEmCadaPedido) {
  // The page pulls in a frame, an image and a fetch, so one visit makes four requests.
  ServidorHttp servidor({
      {"/", RotaHttp("<!doctype html><body style='margin:0'>"
                     "<iframe src='/quadro'></iframe><img src='/imagem.png'>"
                     "<script>fetch('/busca')</script></body>")},
      {"/quadro", RotaHttp("<p>quadro</p>")},
      {"/imagem.png", RotaHttp("", "image/png")},
      {"/busca", RotaHttp("{}", "application/json")},
  });
  // Filled in on the main loop while the window is open and checked after the run has returned.
  struct Visto {
    std::string titulo, agente;
    int largura = 0, altura = 0, largura_minima = 0, altura_minima = 0;
    bool redimensionavel = false;
    std::size_t janelas = 0;
    std::string icone;
    bool icone_no_tema = false;
    std::vector<std::string> menus;
  } visto;
  Sonda sonda;
  shell::ConstrutorApp construtor;
  construtor.gancho_configuracao([&](shell::ControleApp app) -> std::expected<void, std::string> {
    auto atributos = janela_remota(servidor.base() + "/");
    atributos.titulo = "Vantri";
    atributos.tamanho_interno = {1100, 780};
    atributos.largura_minima = 380;
    atributos.altura_minima = 560;
    atributos.agente_usuario = AGENTE;
    // A window failure is returned from the hook as it is.
    if (auto r = app.criar_janela_web(std::move(atributos)); !r) return r;
    // Takes app by value so the probe still holds a handle after the hook has returned.
    sonda.verificar = [&, app] {
      // Waits until the server has seen all four requests.
      if (servidor.pedidos().size() < 4) return false;
      auto janelas = janelas_do_app();
      visto.janelas = janelas.size();
      // at(0) throws if no application window exists.
      GtkWindow* janela = janelas.at(0);
      WebKitWebView* webview = webview_de(janela);
      visto.titulo = gtk_window_get_title(janela);
      visto.redimensionavel = gtk_window_get_resizable(janela);
      visto.largura = gtk_widget_get_width(GTK_WIDGET(webview));
      visto.altura = gtk_widget_get_height(GTK_WIDGET(webview));
      // The web view's size request is what gets read as the window's minimum size.
      gtk_widget_get_size_request(GTK_WIDGET(webview), &visto.largura_minima, &visto.altura_minima);
      visto.agente = webkit_settings_get_user_agent(webkit_web_view_get_settings(webview));
      // The default icon name may be null, which leaves visto.icone empty.
      if (const char* icone = gtk_window_get_default_icon_name()) visto.icone = icone;
      visto.icone_no_tema = gtk_icon_theme_has_icon(
          gtk_icon_theme_get_for_display(gdk_display_get_default()), visto.icone.c_str());
      GMenuModel* barra = gtk_application_get_menubar(gtk_window_get_application(janela));
      for (int i = 0; barra != nullptr && i < g_menu_model_get_n_items(barra); ++i) {
        char* rotulo = nullptr;
        g_menu_model_get_item_attribute(barra, i, G_MENU_ATTRIBUTE_LABEL, "s", &rotulo);
        visto.menus.emplace_back(rotulo != nullptr ? rotulo : "");
        g_free(rotulo);
      }
      // Ends the run with status 0, which the test asserts below.
      app.sair(0);
      return true;
    };
    g_timeout_add(50, Sonda::passo, &sonda);
    return {};
  });
  PaginasEmbutidas guardadas;
  auto configuracao = configuracao_teste(identificador_unico(), {}, guardadas, {});
  // 2×2 RGBA pixels: 2 * 2 * 4 = 16 bytes.
  const std::vector<std::uint8_t> pixels(2 * 2 * 4, 0x80);
  configuracao.icone_janela = shell::Imagem{2, 2, pixels};
  // Copied before the configuration is moved into the run.
  const std::string identificador = configuracao.identificador;
  auto status =
      rodar_com_limite(std::move(construtor), std::move(configuracao), std::chrono::seconds(60));
  ASSERT_EQ(status.value_or(-1), 0);

  EXPECT_EQ(visto.janelas, 1u);
  // The icon is registered under the application's identifier.
  EXPECT_EQ(visto.icone, identificador);
  EXPECT_TRUE(visto.icone_no_tema);
  EXPECT_EQ(visto.menus, (std::vector<std::string>{"Vantri", "Edit", "View", "Window"}));
  EXPECT_EQ(visto.titulo, "Vantri");
  EXPECT_TRUE(visto.redimensionavel);
  EXPECT_EQ(visto.largura, 1100);
  EXPECT_EQ(visto.altura, 780);
  EXPECT_EQ(visto.largura_minima, 380);
  EXPECT_EQ(visto.altura_minima, 560);
  EXPECT_EQ(visto.agente, AGENTE);
  // Collects the distinct paths and checks the user agent on each request.
  std::set<std::string> caminhos;
  for (const auto& p : servidor.pedidos()) {
    caminhos.insert(p.caminho);
    EXPECT_EQ(p.agente_usuario, AGENTE) << p.caminho;
  }
  EXPECT_EQ(caminhos, (std::set<std::string>{"/", "/quadro", "/imagem.png", "/busca"}));
}

TEST_F(JanelaIntegracao, PoliticaDeNavegacaoSemSegundaJanelaEDownloads) {
  const std::string conteudo_anexo = "conteudo do anexo";
  // The explicit length 8 (three bytes plus "dados") keeps the bytes from the leading zero on;
  // without it the string would end at that zero and be empty.
  const std::string conteudo_dados = std::string(
      "\x00\x01\x02"
      "dados",
      8);
  // Two frames, one refused by the policy; window.open and a _blank link; a download link; a frame
  // that loads an attachment; and, after 300 ms, a script navigation to a type that cannot be
  // shown.
  ServidorHttp servidor({
      {"/", RotaHttp(R"(<!doctype html><body>
<iframe src='/permitido'></iframe><iframe src='/bloqueado'></iframe>
<a id='nova' href='/nova' target='_blank'>nova</a><a id='baixar' href='/baixar.txt' download>b</a>
<script>
  window.aberta = window.open('/aberta');
  document.getElementById('nova').click();
  document.getElementById('baixar').click();
  const q = document.createElement('iframe'); q.src = '/anexo.bin'; document.body.appendChild(q);
  setTimeout(() => { location.href = '/dados.xyz'; }, 300);
</script></body>)")},
      {"/permitido", RotaHttp("ok")},
      {"/bloqueado", RotaHttp("nao devia")},
      {"/aberta", RotaHttp("nao devia")},
      {"/nova", RotaHttp("nao devia")},
      {"/anexo.bin", RotaHttp(conteudo_anexo, "application/octet-stream",
                              {"Content-Disposition: attachment; filename=\"anexo.bin\""})},
      {"/dados.xyz", RotaHttp(conteudo_dados, "application/x-vantri-teste")},
      {"/baixar.txt", RotaHttp("texto", "text/plain")},
  });
  const auto downloads = std::filesystem::path(getenv("HOME")) / "Downloads";
  // Created beforehand; the downloads are expected to land in $HOME/Downloads.
  std::filesystem::create_directories(downloads);

  // Guards navegacoes, which the test reads under the same lock after the run.
  std::mutex mutex;
  std::vector<std::string> navegacoes;
  std::vector<shell::DownloadConcluido> concluidos;
  std::vector<std::string> solicitados;
  std::size_t janelas = 0;
  int voltas_depois = 0;
  Sonda sonda;
  shell::ConstrutorApp construtor;
  construtor.gancho_configuracao([&](shell::ControleApp app) -> std::expected<void, std::string> {
    auto atributos = janela_remota(servidor.base() + "/");
    // Records every path the policy is asked about and allows all of them except "/bloqueado".
    atributos.ao_navegar = [&](const plataforma::url::Url& url, const shell::OrigemNavegacao&) {
      std::lock_guard lock(mutex);
      navegacoes.emplace_back(url.pathname());
      return url.pathname() != "/bloqueado";
    };
    // A request event may change its destination before the transfer; a completion event is stored
    // for the checks.
    atributos.ao_baixar = [&](const shell::Webview& webview, shell::EventoDownload& evento) {
      EXPECT_EQ(webview.rotulo, "main");
      if (auto* pedido = std::get_if<shell::DownloadSolicitado>(&evento)) {
        solicitados.emplace_back(pedido->url.pathname());
        if (pedido->url.pathname() == "/dados.xyz") {
          // Renamed within the same directory.
          pedido->destino = pedido->destino.parent_path() / "renomeado.xyz";
        }
      } else {
        concluidos.push_back(std::get<shell::DownloadConcluido>(evento));
      }
      return true;
    };
    if (auto r = app.criar_janela_web(std::move(atributos)); !r) return r;
    // Waits for two distinct completed downloads, then for the attachment to be served, then for
    // 20 more rounds (about 1 s at 50 ms).
    sonda.verificar = [&, app] {
      std::set<std::string> vistos;
      for (const auto& c : concluidos) vistos.insert(std::string(c.url.pathname()));
      if (vistos.size() < 2) return false;
      // The frame's attachment was served; had it become a download, it would be reported by now.
      bool anexo_servido = false;
      for (const auto& p : servidor.pedidos()) anexo_servido |= p.caminho == "/anexo.bin";
      // The && skips the increment until the attachment is served, so the 20 rounds count only
      // from then on.
      if (!anexo_servido || ++voltas_depois < 20) return false;
      // The windows are counted while the application is still running.
      janelas = janelas_do_app().size();
      app.sair(0);
      return true;
    };
    g_timeout_add(50, Sonda::passo, &sonda);
    return {};
  });
  ASSERT_EQ(rodar_janela(std::move(construtor)).value_or(-1), 0);

  std::set<std::string> servidos;
  for (const auto& p : servidor.pedidos()) servidos.insert(p.caminho);
  EXPECT_TRUE(servidos.contains("/permitido"));
  // The refused frame was never fetched.
  EXPECT_FALSE(servidos.contains("/bloqueado"));
  // Neither window.open nor the _blank link reached the server.
  EXPECT_FALSE(servidos.contains("/aberta"));
  EXPECT_FALSE(servidos.contains("/nova"));
  EXPECT_EQ(janelas, 1u);
  {
    std::lock_guard lock(mutex);
    // The policy was asked about the refused frame.
    EXPECT_NE(std::find(navegacoes.begin(), navegacoes.end(), "/bloqueado"), navegacoes.end());
    // A link WebKit itself marks as a download does not go through the policy.
    EXPECT_EQ(std::find(navegacoes.begin(), navegacoes.end(), "/baixar.txt"), navegacoes.end());
  }

  // Pointers into concluidos stay valid because the vector is not changed after the run.
  std::map<std::string, shell::DownloadConcluido*> por_caminho;
  for (auto& c : concluidos) por_caminho[std::string(c.url.pathname())] = &c;
  // A frame's attachment that no person clicked is never downloaded.
  EXPECT_FALSE(por_caminho.contains("/anexo.bin"));
  // The attachment was not even offered as a download request.
  EXPECT_EQ(std::find(solicitados.begin(), solicitados.end(), "/anexo.bin"), solicitados.end());
  EXPECT_FALSE(std::filesystem::exists(downloads / "anexo.bin"));
  ASSERT_TRUE(por_caminho.contains("/dados.xyz"));
  ASSERT_TRUE(por_caminho.contains("/baixar.txt"));
  auto ler = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const auto* dados = por_caminho["/dados.xyz"];
  EXPECT_TRUE(dados->sucesso);
  // The destination the handler changed is the one used.
  EXPECT_EQ(dados->caminho, downloads / "renomeado.xyz");
  // The bytes arrive intact, the leading zero included.
  EXPECT_EQ(ler(downloads / "renomeado.xyz"), conteudo_dados);
}

// The policy is told a navigation is the main frame's only when the top document's link was
// clicked or the server redirected the main frame; a script's own navigation, and anything a
// frame does, count as another frame's. No one
// clicks here, so there is never a gesture.
TEST_F(JanelaIntegracao, PoliticaSabeQuemPediu) {
  // The top page clicks a link, navigates by script at 300 ms and clicks a redirecting link at 600
  // ms; the frame clicks its own link, then a _top link, then navigates by script to a redirect.
  ServidorHttp servidor({
      {"/", RotaHttp(R"(<!doctype html><body>
<a id='link' href='/do-link'>l</a><a id='redireciona' href='/redireciona'>r</a>
<iframe src='/quadro'></iframe>
<script>
  window.onload = () => {
    document.getElementById('link').click();
    setTimeout(() => { location.href = '/por-script'; }, 300);
    setTimeout(() => document.getElementById('redireciona').click(), 600);
  };
</script></body>)")},
      {"/redireciona", RotaHttp("", "text/plain", {"Location: /redirecionado"}, "302 Found")},
      {"/do-quadro-redireciona",
       RotaHttp("", "text/plain", {"Location: /redirecionado-no-quadro"}, "302 Found")},
      {"/quadro", RotaHttp(R"(<!doctype html><body>
<a id='proprio' href='/do-quadro'>q</a><a id='topo' href='/do-quadro-ao-topo' target='_top'>t</a>
<script>
  document.getElementById('proprio').click();
  setTimeout(() => document.getElementById('topo').click(), 100);
  setTimeout(() => { location.href = '/do-quadro-redireciona'; }, 200);
</script></body>)")},
  });
  // emplace keeps the first origin seen for a path; later asks about the same path do not
  // overwrite it.
  std::map<std::string, shell::OrigemNavegacao> origens;
  Sonda sonda;
  shell::ConstrutorApp construtor;
  construtor.gancho_configuracao([&](shell::ControleApp app) -> std::expected<void, std::string> {
    auto atributos = janela_remota(servidor.base() + "/");
    atributos.ao_navegar = [&](const plataforma::url::Url& url,
                               const shell::OrigemNavegacao& origem) {
      const std::string caminho(url.pathname());
      origens.emplace(caminho, origem);
      // Allows only the two documents and the redirecting paths; every other navigation is
      // refused, so the pages stay loaded and their later timers still fire, while the followed
      // 302s make the policy ask about their targets.
      return caminho == "/" || caminho == "/quadro" || caminho.ends_with("redireciona");
    };
    if (auto r = app.criar_janela_web(std::move(atributos)); !r) return r;
    // Waits for four paths; "/do-quadro-ao-topo" is optional.
    sonda.verificar = [&, app] {
      for (const char* caminho :
           {"/por-script", "/do-quadro", "/redirecionado", "/redirecionado-no-quadro"}) {
        if (!origens.contains(caminho)) return false;
      }
      app.sair(0);
      return true;
    };
    g_timeout_add(50, Sonda::passo, &sonda);
    return {};
  });
  // On failure the message lists the paths the policy was asked about.
  const auto status = rodar_janela(std::move(construtor)).value_or(-1);
  std::string perguntados;
  for (const auto& [caminho, origem] : origens) perguntados += caminho + " ";
  ASSERT_EQ(status, 0) << "asked about: " << perguntados;

  // Turns an origin into "main" or "other", plus "+gesture" when a gesture is reported.
  auto visto = [&](const std::string& caminho) {
    auto achado = origens.find(caminho);
    return achado == origens.end()
               ? std::string("never asked")
               : std::string(achado->second.quadro_principal ? "main" : "other") +
                     (achado->second.gesto ? "+gesture" : "");
  };
  // The script's click on a top-document link counts as the main frame's navigation.
  EXPECT_EQ(visto("/do-link"), "main");
  EXPECT_EQ(visto("/por-script"), "other");
  EXPECT_EQ(visto("/do-quadro"), "other");
  // A server's redirect belongs to the frame whose navigation it answers.
  EXPECT_EQ(visto("/redirecionado"), "main");
  EXPECT_EQ(visto("/redirecionado-no-quadro"), "other");
  // WebKit may refuse a frame's script the top's navigation before asking; if it asks, the
  // navigation is not the top document's own.
  if (origens.contains("/do-quadro-ao-topo")) {
    EXPECT_EQ(visto("/do-quadro-ao-topo"), "other");
  }
}

// The hook tries a window from a worker thread, then creates "main", then asks for "main" again;
// that second failure fails the setup.
TEST_F(JanelaIntegracao, FalhaDoGanchoTerminaComStatus101) {
  shell::ConstrutorApp construtor;
  std::string de_tarefa;
  construtor.gancho_configuracao([&](shell::ControleApp app) -> std::expected<void, std::string> {
    // From a worker thread a window is refused, not created off the main thread.
    std::promise<std::string> resultado;
    // The hook waits on the future until the task has run.
    app.disparar_tarefa([&resultado, app] {
      auto r = app.criar_janela_web(janela_local("tarefa", "/index.html"));
      resultado.set_value(r ? "" : r.error());
    });
    de_tarefa = resultado.get_future().get();
    if (auto r = app.criar_janela_web(janela_local("main", "/index.html")); !r) return r;
    // A second window with the same label is refused, and its error becomes the hook's result.
    return app.criar_janela_web(janela_local("main", "/index.html"));
  });
  PaginasEmbutidas guardadas;
  // Captures stderr to check the message the failed setup prints.
  testing::internal::CaptureStderr();
  auto status = rodar_com_limite(std::move(construtor),
                                 configuracao_teste(identificador_unico(), {}, guardadas, {}),
                                 std::chrono::seconds(60));
  const std::string erro = testing::internal::GetCapturedStderr();
  // The run itself completes; the hook's failure shows as exit status 101.
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_EQ(*status, 101);
  EXPECT_EQ(de_tarefa, "windows are created on the main thread only");
  // The printed line is "Failed to setup app: " followed by the hook's error.
  EXPECT_NE(erro.find("Failed to setup app: a window labelled main already exists"),
            std::string::npos)
      << erro;
}

}  // namespace
}  // namespace vantri::testes

// Creates the window and its webview, and answers the webview's navigation questions: the
// program's policy for every frame's navigation (told whether the top document's link, or a
// redirect of the main frame's navigation, or a person asked for it), nothing for new-window
// requests, a download for a main-frame response the view cannot show, and no download in another
// frame without a person's click.
#include "plataforma/shell/janela_webkit.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "plataforma/shell/mensagem_ponte.hpp"
#include "plataforma/shell/midia_webkit.hpp"
#include "plataforma/shell/objeto_g.hpp"
#include "plataforma/shell/scripts_ponte.hpp"

namespace vantri::plataforma::shell {

namespace {

constexpr const char* CHAVE_ESTADO = "vantri-estado-janela";
constexpr std::size_t MAXIMO_COM_GESTO = 8;

// The mark is taken whatever happens, so a stale one can never count for a later navigation.
template <class Marca>
std::optional<Marca> tomar(std::optional<Marca>& marca) {
  return std::exchange(marca, std::nullopt);
}

void lembrar_gesto(EstadoJanela& estado, const char* uri) {
  if (estado.navegacoes_com_gesto.size() == MAXIMO_COM_GESTO) {
    estado.navegacoes_com_gesto.pop_front();
  }
  estado.navegacoes_com_gesto.emplace_back(uri);
}

bool esquecer_gesto(EstadoJanela& estado, const char* uri) {
  auto& lista = estado.navegacoes_com_gesto;
  auto achado = std::find(lista.begin(), lista.end(), uri);
  if (achado == lista.end()) return false;
  lista.erase(achado);
  return true;
}

// Asked about a redirect of the main frame, WebKit has already moved the view's address to the
// redirect's target; a redirect in another frame leaves the view's address alone.
bool redirecionamento_principal(WebKitWebView* vista, WebKitNavigationAction* acao,
                                const char* uri) {
  const char* atual = webkit_web_view_get_uri(vista);
  return webkit_navigation_action_is_redirect(acao) && uri != nullptr && atual != nullptr &&
         g_strcmp0(atual, uri) == 0;
}

void decidir_navegacao(WebKitWebView* vista, WebKitPolicyDecision* decisao, EstadoJanela& estado) {
  WebKitNavigationAction* acao = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
  const bool gesto = webkit_navigation_action_is_user_gesture(acao);
  auto download = tomar(estado.download_marcado);
  auto principal = tomar(estado.link_principal);
  // A link WebKit will download goes to the download path, not through the policy; forcing the
  // download means a stale mark can never let a navigation skip the policy. Another frame gets a
  // download only from a person's click: a script alone is refused.
  if (download && uri != nullptr && download->url == uri) {
    if (download->topo || gesto) {
      webkit_policy_decision_download(decisao);
    } else {
      webkit_policy_decision_ignore(decisao);
    }
    return;
  }
  const OrigemNavegacao origem{
      (principal && *principal == uri) || redirecionamento_principal(vista, acao, uri), gesto};
  auto url = url::Url::parse(uri != nullptr ? uri : "");
  // An address that does not parse goes nowhere: not into the view, not to the system.
  if (!url || (estado.ao_navegar && !estado.ao_navegar(*url, origem))) {
    webkit_policy_decision_ignore(decisao);
    return;
  }
  if (gesto) lembrar_gesto(estado, uri);
  webkit_policy_decision_use(decisao);
}

// Whether a response would be saved rather than shown: an attachment, or a type the view cannot
// show.
bool seria_baixado(WebKitResponsePolicyDecision* resposta) {
  if (!webkit_response_policy_decision_is_mime_type_supported(resposta)) return true;
  SoupMessageHeaders* cabecalhos =
      webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(resposta));
  char* disposicao = nullptr;
  if (cabecalhos == nullptr ||
      !soup_message_headers_get_content_disposition(cabecalhos, &disposicao, nullptr)) {
    return false;
  }
  const bool anexo = g_ascii_strcasecmp(disposicao, "attachment") == 0;
  g_free(disposicao);
  return anexo;
}

// The main frame downloads what it cannot show. Another frame's document downloads (as WebKit
// does by itself) only when a person's click led to it; otherwise it is dropped unwritten.
gboolean decidir_resposta(WebKitPolicyDecision* decisao, EstadoJanela& estado) {
  auto* resposta = WEBKIT_RESPONSE_POLICY_DECISION(decisao);
  const char* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(resposta));
  // Any response spends its navigation's gesture, so a frame cannot reuse one the main frame got.
  const bool com_gesto = uri != nullptr && esquecer_gesto(estado, uri);
  if (webkit_response_policy_decision_is_main_frame_main_resource(resposta)) {
    if (webkit_response_policy_decision_is_mime_type_supported(resposta)) return FALSE;
    webkit_policy_decision_download(decisao);
    return TRUE;
  }
  if (com_gesto || !seria_baixado(resposta)) return FALSE;
  webkit_policy_decision_ignore(decisao);
  return TRUE;
}

gboolean ao_decidir(WebKitWebView* vista, WebKitPolicyDecision* decisao,
                    WebKitPolicyDecisionType tipo, gpointer dados) {
  auto& estado = *static_cast<EstadoJanela*>(dados);
  switch (tipo) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      decidir_navegacao(vista, decisao, estado);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // No second window: the page's own scripts decide what a new-window link does.
      webkit_policy_decision_ignore(decisao);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return decidir_resposta(decisao, estado);
    default:
      return FALSE;
  }
}

GtkWidget* ao_criar(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// "KIND TOP URL" from the shell's isolated world, which page scripts cannot reach.
void ao_marcar_clique(WebKitUserContentManager*, JSCValue* valor, gpointer dados) {
  if (!jsc_value_is_string(valor)) return;
  TextoG texto(jsc_value_to_string(valor));
  const std::string_view marca(texto.get());
  if (marca.size() < 3 || (marca[1] != '0' && marca[1] != '1')) return;
  auto& estado = *static_cast<EstadoJanela*>(dados);
  const bool topo = marca[1] == '1';
  const std::string url(marca.substr(2));
  if (marca[0] == 'd') {
    estado.download_marcado = MarcaClique{url, topo};
  } else if (marca[0] == 'n' && topo) {
    estado.link_principal = url;
  }
}

void instalar_marcas_clique(WebKitUserContentManager* conteudo, EstadoJanela* estado) {
  const std::string mundo(MUNDO_PONTE), nome(MANIPULADOR_CLIQUE), codigo(SCRIPT_MUNDO_CLIQUE);
  webkit_user_content_manager_register_script_message_handler(conteudo, nome.c_str(),
                                                              mundo.c_str());
  g_signal_connect(conteudo, ("script-message-received::" + nome).c_str(),
                   G_CALLBACK(ao_marcar_clique), estado);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      codigo.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mundo.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(conteudo, script);
  webkit_user_script_unref(script);
}

std::string uri_inicial(const ConteudoJanela& conteudo) {
  if (const auto* externa = std::get_if<PaginaExterna>(&conteudo)) {
    return std::string(externa->url.href());
  }
  const auto& caminho = std::get<PaginaLocal>(conteudo).caminho;
  return std::string(ESQUEMA_LOCAL) + "://" + std::string(HOST_LOCAL) +
         (caminho.starts_with('/') ? caminho : "/" + caminho);
}

int logico(double valor) { return static_cast<int>(std::lround(valor)); }

}  // namespace

std::expected<GtkWindow*, std::string> criar_janela_webkit(
    GtkApplication* aplicacao, AtributosJanela atributos, ReceptorChamadas receptor,
    const std::vector<std::string>& scripts) {
  if (aplicacao == nullptr) return std::unexpected(std::string("the application is not running"));
  if (atributos.tamanho_interno.largura <= 0 || atributos.tamanho_interno.altura <= 0) {
    return std::unexpected(std::string("the window's inner size must be positive"));
  }

  WebKitUserContentManager* conteudo = webkit_user_content_manager_new();
  instalar_ponte(conteudo, std::move(receptor), scripts);
  auto* webview = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", conteudo, nullptr));
  g_object_unref(conteudo);
  if (webview == nullptr) return std::unexpected(std::string("the webview could not be created"));

  if (atributos.agente_usuario) {
    webkit_settings_set_user_agent(webkit_web_view_get_settings(webview),
                                   atributos.agente_usuario->c_str());
  }
  auto* estado = new EstadoJanela{.rotulo = atributos.rotulo,
                                  .ao_navegar = std::move(atributos.ao_navegar),
                                  .ao_baixar = std::move(atributos.ao_baixar)};
  g_object_set_data_full(G_OBJECT(webview), CHAVE_ESTADO, estado,
                         [](gpointer dados) { delete static_cast<EstadoJanela*>(dados); });
  g_signal_connect(webview, "decide-policy", G_CALLBACK(ao_decidir), estado);
  instalar_marcas_clique(webkit_web_view_get_user_content_manager(webview), estado);
  g_signal_connect(webview, "create", G_CALLBACK(ao_criar), nullptr);
  instalar_permissoes_midia(webview, std::move(atributos.ao_pedir_midia));

  // Minimum inner size on the view itself, width and height apart; -1 leaves one free.
  gtk_widget_set_size_request(GTK_WIDGET(webview),
                              atributos.largura_minima ? logico(*atributos.largura_minima) : -1,
                              atributos.altura_minima ? logico(*atributos.altura_minima) : -1);
  gtk_widget_set_hexpand(GTK_WIDGET(webview), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(webview), TRUE);

  GtkWidget* janela = gtk_application_window_new(aplicacao);
  gtk_window_set_title(GTK_WINDOW(janela), atributos.titulo.c_str());
  gtk_window_set_resizable(GTK_WINDOW(janela), atributos.redimensionavel);
  gtk_widget_set_name(janela, atributos.rotulo.c_str());

  // The menu bar sits above the view inside the window; its height is added to the default size
  // so that the page itself gets the requested inner size.
  GtkWidget* caixa = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  int altura_menu = 0;
  if (GMenuModel* modelo = gtk_application_get_menubar(aplicacao); modelo != nullptr) {
    GtkWidget* barra = gtk_popover_menu_bar_new_from_model(modelo);
    gtk_widget_measure(barra, GTK_ORIENTATION_VERTICAL, -1, nullptr, &altura_menu, nullptr,
                       nullptr);
    gtk_box_append(GTK_BOX(caixa), barra);
  }
  gtk_box_append(GTK_BOX(caixa), GTK_WIDGET(webview));
  gtk_window_set_child(GTK_WINDOW(janela), caixa);
  gtk_window_set_default_size(GTK_WINDOW(janela), logico(atributos.tamanho_interno.largura),
                              logico(atributos.tamanho_interno.altura) + altura_menu);

  webkit_web_view_load_uri(webview, uri_inicial(atributos.conteudo).c_str());
  gtk_window_present(GTK_WINDOW(janela));
  return GTK_WINDOW(janela);
}

const EstadoJanela* estado_da_webview(WebKitWebView* webview) {
  if (webview == nullptr) return nullptr;
  return static_cast<const EstadoJanela*>(g_object_get_data(G_OBJECT(webview), CHAVE_ESTADO));
}

}  // namespace vantri::plataforma::shell

// User-media permission requests of one webview. WebKit tells neither the requesting frame nor
// its origin with the request, so a request is taken as its page's: the main frame's committed
// URL (a frame captures only when that page delegates the device to it). Requests wait in a queue
// while a question is open; a new page in the view drops the queue and the open question.
#include "plataforma/shell/midia_webkit.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "plataforma/shell/objeto_g.hpp"
#include "plataforma/shell/prompt_midia.hpp"

namespace vantri::plataforma::shell {

namespace {

constexpr const char* CHAVE_MIDIA = "vantri-midia";

struct Pendente {
  ObjetoG<WebKitPermissionRequest> pedido_webkit;
  PedidoMidia pedido;
};

struct EstadoMidia {
  WebKitWebView* webview = nullptr;
  PoliticaMidia politica;
  std::optional<url::Url> pagina;  // the page on show; none before the first one
  std::deque<Pendente> fila;
  std::unique_ptr<PromptMidia> aberto;  // the question about the queue's first request
};

void responder(WebKitPermissionRequest* pedido, bool permitido) {
  if (permitido) {
    webkit_permission_request_allow(pedido);
  } else {
    webkit_permission_request_deny(pedido);
  }
}

DecisaoMidia decidir(const EstadoMidia& estado, const PedidoMidia& pedido) {
  // Screen capture is not something the program offers.
  if (pedido.tela || !estado.politica.decidir) return {};
  return estado.politica.decidir(pedido);
}

void atender_fila(EstadoMidia& estado);

void ao_responder_pergunta(EstadoMidia& estado, DispositivosMidia perguntados, bool permitido) {
  Pendente atual = std::move(estado.fila.front());
  estado.fila.pop_front();
  if (estado.politica.lembrar) estado.politica.lembrar(atual.pedido, perguntados, permitido);
  // Decided again: the answer covers only the devices asked about; the request may hold more.
  const DecisaoMidia depois = decidir(estado, atual.pedido);
  responder(atual.pedido_webkit.get(), permitido && depois.veredito == VereditoMidia::permitir);
  estado.aberto.reset();
  atender_fila(estado);
}

void atender_fila(EstadoMidia& estado) {
  while (!estado.aberto && !estado.fila.empty()) {
    Pendente& primeiro = estado.fila.front();
    const DecisaoMidia decisao = decidir(estado, primeiro.pedido);
    if (decisao.veredito != VereditoMidia::perguntar) {
      responder(primeiro.pedido_webkit.get(), decisao.veredito == VereditoMidia::permitir);
      estado.fila.pop_front();
      continue;
    }
    auto* pai = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(estado.webview)));
    const std::string host(primeiro.pedido.pagina.hostname());
    estado.aberto = PromptMidia::mostrar(
        pai, host, decisao.perguntar, [&estado, perguntados = decisao.perguntar](bool permitido) {
          ao_responder_pergunta(estado, perguntados, permitido);
        });
  }
}

gboolean ao_pedir_permissao(WebKitWebView*, WebKitPermissionRequest* pedido, gpointer dados) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(pedido)) return FALSE;
  auto& estado = *static_cast<EstadoMidia*>(dados);
  auto* midia = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(pedido);
  if (!estado.pagina) {
    webkit_permission_request_deny(pedido);
    return TRUE;
  }
  estado.fila.push_back(
      Pendente{ObjetoG<WebKitPermissionRequest>::referenciar(pedido),
               PedidoMidia{*estado.pagina,
                           {webkit_user_media_permission_is_for_video_device(midia) != FALSE,
                            webkit_user_media_permission_is_for_audio_device(midia) != FALSE},
                           webkit_user_media_permission_is_for_display_device(midia) != FALSE}});
  atender_fila(estado);
  return TRUE;
}

// A new page in the view: the requests of the one before go, with their question. Its address
// is taken here rather than when a request comes: the view's URI already names a page that is
// only being loaded, while requests come from the page on show.
void ao_carregar(WebKitWebView* webview, WebKitLoadEvent evento, gpointer dados) {
  if (evento != WEBKIT_LOAD_COMMITTED) return;
  auto& estado = *static_cast<EstadoMidia*>(dados);
  const char* uri = webkit_web_view_get_uri(webview);
  auto pagina = url::Url::parse(uri != nullptr ? uri : "");
  estado.pagina = pagina ? std::optional(std::move(*pagina)) : std::nullopt;
  estado.aberto.reset();
  for (auto& pendente : estado.fila) webkit_permission_request_deny(pendente.pedido_webkit.get());
  estado.fila.clear();
}

}  // namespace

void instalar_permissoes_midia(WebKitWebView* webview, PoliticaMidia politica) {
  webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(webview), TRUE);
  auto* estado = new EstadoMidia{webview, std::move(politica), std::nullopt, {}, nullptr};
  g_object_set_data_full(G_OBJECT(webview), CHAVE_MIDIA, estado,
                         [](gpointer dados) { delete static_cast<EstadoMidia*>(dados); });
  g_signal_connect(webview, "permission-request", G_CALLBACK(ao_pedir_permissao), estado);
  g_signal_connect(webview, "load-changed", G_CALLBACK(ao_carregar), estado);
}

}  // namespace vantri::plataforma::shell

// The baseline: a bare GTK 4 window with one WebKitWebView, no shell. "carga URL" prints the time
// from start to the first finished load and the process's RSS then; "janela URL" shows the page and
// stays open, the window a user would have (its memory is read from outside); "ponte" measures raw
// script message round trips (a reply handler that answers at once).
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "medida.hpp"
#include "pagina_medicao.hpp"

namespace {

const auto INICIO = std::chrono::steady_clock::now();

struct Estado {
  std::string modo, uri;
  GtkApplication* app = nullptr;
};

void ao_carregar(WebKitWebView*, WebKitLoadEvent evento, gpointer dados) {
  auto* estado = static_cast<Estado*>(dados);
  if (evento != WEBKIT_LOAD_FINISHED || estado->modo != "carga") return;
  std::printf("{\"carga_ms\": %.1f, \"rss_kib\": %ld}\n", vantri::bench::ms_desde(INICIO),
              vantri::bench::rss_kib());
  std::fflush(stdout);
  g_application_quit(G_APPLICATION(estado->app));
}

void ao_titulo(WebKitWebView* webview, GParamSpec*, gpointer dados) {
  const char* titulo = webkit_web_view_get_title(webview);
  if (titulo == nullptr || std::strncmp(titulo, "resultado:", 10) != 0) return;
  std::printf("%s\n", titulo + 10);
  std::fflush(stdout);
  g_application_quit(G_APPLICATION(static_cast<Estado*>(dados)->app));
}

gboolean ao_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* resposta,
                     gpointer) {
  webkit_script_message_reply_return_value(resposta, valor);
  return TRUE;
}

void ao_ativar(GtkApplication* app, gpointer dados) {
  auto* estado = static_cast<Estado*>(dados);
  estado->app = app;
  WebKitUserContentManager* conteudo = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(conteudo, "cru", nullptr);
  g_signal_connect(conteudo, "script-message-with-reply-received::cru", G_CALLBACK(ao_mensagem),
                   nullptr);
  auto* webview = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", conteudo, nullptr));
  g_object_unref(conteudo);
  g_signal_connect(webview, "load-changed", G_CALLBACK(ao_carregar), estado);
  g_signal_connect(webview, "notify::title", G_CALLBACK(ao_titulo), estado);
  GtkWidget* janela = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(janela), 1100, 780);
  gtk_window_set_child(GTK_WINDOW(janela), GTK_WIDGET(webview));
  if (estado->modo == "carga" || estado->modo == "janela") {
    webkit_web_view_load_uri(webview, estado->uri.c_str());
  } else {
    const std::string pagina = vantri::bench::pagina_medicao(
        "ponte", "window.webkit.messageHandlers.cru.postMessage({i})");
    webkit_web_view_load_html(webview, pagina.c_str(), "file:///");
  }
  gtk_window_present(GTK_WINDOW(janela));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s carga URI | janela URI | ponte\n", argv[0]);
    return 2;
  }
  Estado estado{argv[1], argc > 2 ? argv[2] : "", nullptr};
  GtkApplication* app = gtk_application_new("ai.vantri.bench.puro", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(ao_ativar), &estado);
  int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  return status;
}

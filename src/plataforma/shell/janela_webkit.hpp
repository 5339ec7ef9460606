// Webview windows on GTK 4 + WebKitGTK: one GtkApplicationWindow holding one WebKitWebView, with
// the requested attributes, the page bridge, the navigation decisions and no second window.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/shell/janela.hpp"
#include "plataforma/shell/ponte_webkit.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace vantri::plataforma::shell {

// What a window keeps for its callbacks; owned by its webview.
struct EstadoJanela {
  std::string rotulo;
  PoliticaNavegacao ao_navegar;
  ManipuladorDownload ao_baixar;
  // The URL a link with a download attribute is about to fetch; used by the next decision only.
  std::optional<std::string> download_marcado;
};

// Main thread. The window belongs to `aplicacao` once created.
std::expected<GtkWindow*, std::string> criar_janela_webkit(GtkApplication* aplicacao,
                                                           AtributosJanela atributos,
                                                           ReceptorChamadas receptor,
                                                           const std::vector<std::string>& scripts);

// The state of the window holding `webview`, or null for a webview the shell did not make.
const EstadoJanela* estado_da_webview(WebKitWebView* webview);

}  // namespace vantri::plataforma::shell

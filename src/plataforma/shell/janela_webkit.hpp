// Webview windows on GTK 4 + WebKitGTK: one GtkApplicationWindow holding one WebKitWebView, with
// the requested attributes, the page bridge, the navigation decisions and no second window.
#pragma once

#include <deque>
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

// A link the page's frames told the shell was clicked; used by the next decision only.
struct MarcaClique {
  std::string url;
  bool topo = false;  // the click was in the top frame
};

// What a window keeps for its callbacks; owned by its webview.
struct EstadoJanela {
  std::string rotulo;
  PoliticaNavegacao ao_navegar;
  ManipuladorDownload ao_baixar;
  // A link with a download attribute about to be fetched.
  std::optional<MarcaClique> download_marcado = {};
  // A link of the top document about to be followed.
  std::optional<std::string> link_principal = {};
  // URLs of the latest navigations a person caused, oldest first, so that a frame's response can
  // be told to come from a person's click. A few are enough: each is used once.
  std::deque<std::string> navegacoes_com_gesto = {};
};

// Main thread. The window belongs to `aplicacao` once created.
std::expected<GtkWindow*, std::string> criar_janela_webkit(GtkApplication* aplicacao,
                                                           AtributosJanela atributos,
                                                           ReceptorChamadas receptor,
                                                           const std::vector<std::string>& scripts);

// The state of the window holding `webview`, or null for a webview the shell did not make.
const EstadoJanela* estado_da_webview(WebKitWebView* webview);

}  // namespace vantri::plataforma::shell

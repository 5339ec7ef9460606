// Camera and microphone for a webview: capture is turned on, and every user-media permission
// request is decided by the program's policy, asking the user one question at a time.
#pragma once

#include "plataforma/shell/pedido_midia.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace vantri::plataforma::shell {

// Main thread, once per webview, before its first load. The policy lives as long as the webview.
void instalar_permissoes_midia(WebKitWebView* webview, PoliticaMidia politica);

}  // namespace vantri::plataforma::shell

// The application's local content: the embedded assets served under the shell's own URI scheme
// ("vantri://localhost/<path>"), decompressed on each request.
#pragma once

#include "plataforma/shell/configuracao_app.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace vantri::plataforma::shell {

// Main thread. Serves `recursos` from now on; the scheme itself is registered once per context.
void servir_conteudo_local(WebKitWebContext* contexto, const Recursos& recursos);

}  // namespace vantri::plataforma::shell

// The page bridge on WebKitGTK: installs the bridge scripts and the privileged message handler in
// a webview's user content manager, reads each call and hands it on with a responder whose answer
// goes back to the page on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plataforma/shell/chamada_pagina.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace vantri::plataforma::shell {

// A call read from a page, before the gate sees it.
struct ChamadaRecebida {
  std::string comando;
  CargaChamada carga;
  OrigemPagina pagina;
  Respondedor respondedor;
};

using ReceptorChamadas = std::function<void(ChamadaRecebida)>;

// Main thread. `scripts_pagina` run in the page world of every frame, after the bridge's own.
void instalar_ponte(WebKitUserContentManager* gerenciador, ReceptorChamadas receptor,
                    const std::vector<std::string>& scripts_pagina);

}  // namespace vantri::plataforma::shell

// A page's request for the camera or the microphone, and what the program answers. The shell asks
// the program for every request and shows the user the question when the program says so; no
// GTK or WebKit type appears here.
#pragma once

#include <functional>

#include "plataforma/url/url.hpp"

namespace vantri::plataforma::shell {

// The devices a request or a question is about.
struct DispositivosMidia {
  bool camera = false;
  bool microfone = false;
  bool operator==(const DispositivosMidia&) const = default;
};

// `pagina` is the top-level document of the window that asks: a frame captures only when its
// page delegates the device to it (the iframe's allow attribute), so the page answers for it.
struct PedidoMidia {
  url::Url pagina;
  DispositivosMidia dispositivos;
  bool tela = false;  // a screen capture request
};

enum class VereditoMidia { permitir, negar, perguntar };

struct DecisaoMidia {
  VereditoMidia veredito = VereditoMidia::negar;
  DispositivosMidia perguntar;  // with `perguntar`: the devices the user is asked about
  bool operator==(const DecisaoMidia&) const = default;
};

// Main thread. Without `decidir` every request is denied; `lembrar` hears each answer the user
// gave to a question `decidir` asked for.
struct PoliticaMidia {
  std::function<DecisaoMidia(const PedidoMidia&)> decidir;
  std::function<void(const PedidoMidia&, DispositivosMidia perguntados, bool permitido)> lembrar;
};

}  // namespace vantri::plataforma::shell

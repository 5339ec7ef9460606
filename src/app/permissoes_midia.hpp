// Which pages may use the camera and the microphone: the service's and the age-verification
// provider's secure pages, after the user agreed. The user's answers hold, per host and device,
// until the program ends.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "plataforma/shell/pedido_midia.hpp"

namespace vantri::app {

// Main thread only, like the requests it answers.
class PermissoesMidia {
 public:
  plataforma::shell::DecisaoMidia decidir(const plataforma::shell::PedidoMidia& pedido) const;
  void lembrar(const plataforma::shell::PedidoMidia& pedido,
               plataforma::shell::DispositivosMidia perguntados, bool permitido);

 private:
  enum class Dispositivo { camera, microfone };
  std::map<std::pair<std::string, Dispositivo>, bool> respostas_;
};

}  // namespace vantri::app

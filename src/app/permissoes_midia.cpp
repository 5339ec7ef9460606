// The camera and microphone decision. Only https pages of the two domains are ever asked about;
// anything else (plain http, local content, data:, blob:, other hosts) is denied unasked.
#include "app/permissoes_midia.hpp"

#include <array>
#include <string_view>

#include "app/dominios_programa.hpp"

namespace vantri::app {

namespace shell = plataforma::shell;

shell::DecisaoMidia PermissoesMidia::decidir(const shell::PedidoMidia& pedido) const {
  const auto& dispositivos = pedido.dispositivos;
  if (pedido.tela || (!dispositivos.camera && !dispositivos.microfone)) return {};
  const auto& pagina = pedido.pagina;
  if (pagina.scheme() != "https" || !dominio_do_programa(pagina.hostname())) return {};

  const std::string host(pagina.hostname());
  shell::DispositivosMidia perguntar;
  const std::array pedidos{std::pair{dispositivos.camera, Dispositivo::camera},
                           std::pair{dispositivos.microfone, Dispositivo::microfone}};
  for (const auto& [pedido_aqui, dispositivo] : pedidos) {
    if (!pedido_aqui) continue;
    auto resposta = respostas_.find({host, dispositivo});
    if (resposta == respostas_.end()) {
      (dispositivo == Dispositivo::camera ? perguntar.camera : perguntar.microfone) = true;
    } else if (!resposta->second) {
      return {};  // one device refused refuses the whole request
    }
  }
  if (perguntar == shell::DispositivosMidia{}) return {shell::VereditoMidia::permitir, {}};
  return {shell::VereditoMidia::perguntar, perguntar};
}

void PermissoesMidia::lembrar(const shell::PedidoMidia& pedido,
                              shell::DispositivosMidia perguntados, bool permitido) {
  // An answer is kept only for what may be asked at all; it never changes an earlier one.
  if (decidir(pedido).veredito != shell::VereditoMidia::perguntar) return;
  const std::string host(pedido.pagina.hostname());
  if (perguntados.camera) respostas_.try_emplace({host, Dispositivo::camera}, permitido);
  if (perguntados.microfone) respostas_.try_emplace({host, Dispositivo::microfone}, permitido);
}

}  // namespace vantri::app

// The setup hook: runs once on the main thread when the event loop is ready. It starts the update
// task and opens the one window on the service's start page.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "config/dominios.hpp"
#include "plataforma/shell/controle_app.hpp"

namespace vantri::app {

inline const std::string URL_INICIAL =
    "https://" + std::string(config::DOMINIO_SERVICO) + "/app?src=desktop";

inline constexpr std::string_view AGENTE_USUARIO =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.0 Safari/605.1.15 VantriDesktop/0.3.0";
static_assert(AGENTE_USUARIO.size() == 137);

inline constexpr std::string_view ROTULO_JANELA = "main";
inline constexpr std::string_view TITULO_JANELA = "Vantri";

std::expected<void, std::string> configurar_app(plataforma::shell::ControleApp app);

}  // namespace vantri::app

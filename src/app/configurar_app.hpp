// The setup hook: runs once on the main thread when the event loop is ready.
#pragma once

#include <expected>
#include <string>

#include "plataforma/shell/controle_app.hpp"

namespace vantri::app {

std::expected<void, std::string> configurar_app(plataforma::shell::ControleApp app);

}  // namespace vantri::app

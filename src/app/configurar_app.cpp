// PLACEHOLDER: the setup hook replaces this.
#include "app/configurar_app.hpp"

namespace vantri::app {

std::expected<void, std::string> configurar_app(plataforma::shell::ControleApp) { return {}; }

}  // namespace vantri::app

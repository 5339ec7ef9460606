// PLACEHOLDER: the GTK 4 + WebKitGTK shell replaces this.
#include "plataforma/shell/construtor_app.hpp"

namespace vantri::plataforma::shell {

std::expected<int, std::string> rodar_app(ConstrutorApp, ConfiguracaoApp) {
  return std::unexpected(std::string("o shell ainda não existe"));
}

}  // namespace vantri::plataforma::shell

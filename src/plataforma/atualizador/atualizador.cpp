// PLACEHOLDER: the update plug-in replaces this.
#include "plataforma/atualizador/atualizador.hpp"

namespace vantri::plataforma::atualizador {

std::unique_ptr<PluginAtualizador> criar_plugin_atualizador() {
  return std::make_unique<PluginAtualizador>();
}

}  // namespace vantri::plataforma::atualizador

// The update plug-in: checks the configured endpoint for a newer signed release, downloads it,
// verifies its minisign signature and installs it over the bundle.
#pragma once

#include <memory>
#include <string_view>

#include "plataforma/shell/plugin.hpp"

namespace vantri::plataforma::atualizador {

class PluginAtualizador : public shell::Plugin {
 public:
  static constexpr std::string_view NOME = "updater";
  std::string_view nome() const override { return NOME; }
};

std::unique_ptr<PluginAtualizador> criar_plugin_atualizador();

}  // namespace vantri::plataforma::atualizador

// The compiled-in configuration: montar_configuracao_app builds the record the shell runs from.
#pragma once

#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::config {

// The embedded-asset table, from the program's constant data.
plataforma::shell::Recursos recursos_embutidos();

// Builds the whole record. Called once, on the start-up thread.
plataforma::shell::ConfiguracaoApp montar_configuracao_app(plataforma::shell::Recursos recursos);

}  // namespace vantri::config

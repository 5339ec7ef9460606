// The compiled-in configuration: montar_configuracao_app builds the record the shell runs from.
#pragma once

#include <expected>
#include <string>

#include "config/tabelas.hpp"
#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::config {

// The embedded-asset table, from the program's constant data.
plataforma::shell::Recursos recursos_embutidos();

// The tables this program was built with.
TabelasConfiguracao tabelas_geradas();

// Builds the whole record from `tabelas`. Every value in them was checked when the program was
// built, so an error (a text saying which value could not be read) means the build and this code
// disagree.
std::expected<plataforma::shell::ConfiguracaoApp, std::string> montar_configuracao(
    const TabelasConfiguracao& tabelas, plataforma::shell::Recursos recursos);

// The record of this program, from its own tables. Called once, on the start-up thread.
std::expected<plataforma::shell::ConfiguracaoApp, std::string> montar_configuracao_app(
    plataforma::shell::Recursos recursos);

}  // namespace vantri::config

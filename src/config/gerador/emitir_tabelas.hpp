// Writes the checked configuration model as C++ constant tables (the shapes of config/tabelas.hpp)
// for montar_configuracao_app to build the record from.
#pragma once

#include <string>

#include "config/gerador/modelo.hpp"

namespace vantri::config::gerador {

std::string emitir_tabelas(const Aplicacao& app);

}  // namespace vantri::config::gerador

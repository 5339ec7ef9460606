// Reads the whole configuration directory (the application file, the catalogue files it lists
// and the capability file) into one checked model, or says which file is wrong and why.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "config/gerador/modelo.hpp"

namespace vantri::config::gerador {

struct Entradas {
  std::filesystem::path diretorio;  // config/
  std::string dominio_servico;      // replaces @DOMINIO_SERVICO@
  std::string chave_publica;        // replaces @CHAVE_PUBLICA_ATUALIZACAO@
};

std::expected<Aplicacao, std::string> ler_aplicacao(const Entradas& entradas);

}  // namespace vantri::config::gerador

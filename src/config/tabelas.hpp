// The shapes of the tables that the configuration generator writes from the files under config/:
// constant data only, read by montar_configuracao_app to build the record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vantri::config {

using Textos = std::span<const std::string_view>;

// One permission as the catalogue files define it. The scope lists are JSON array texts; an empty
// view means the list is absent.
struct DescritorPermissao {
  std::string_view nome;
  Textos permite;
  Textos nega;
  std::string_view escopo_permitidos;
  std::string_view escopo_negados;
};

struct DescritorManifesto {
  std::string_view chave;
  bool tem_conjunto_padrao;
  Textos membros_padrao;
  std::span<const DescritorPermissao> permissoes;
};

// One command the capability resolved to; escopo 0 means none.
struct DescritorComando {
  std::string_view nome;
  std::uint64_t escopo;
};

struct DescritorEscopo {
  std::uint64_t numero;
  std::string_view permitidos;  // JSON array text
  std::string_view negados;     // JSON array text
};

struct DescritorPlugin {
  std::string_view nome;
  std::string_view ajustes;  // JSON object text
};

}  // namespace vantri::config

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

// Every table the record is built from, as the generator wrote them for this build.
struct TabelasConfiguracao {
  std::string_view nome_produto;
  std::string_view versao;
  std::string_view identificador;
  std::string_view pasta_frontend;
  Textos icones;
  std::string_view versao_minima_macos;
  bool runtime_endurecido;
  long long dmg_largura;
  long long dmg_altura;
  long long dmg_app_x;
  long long dmg_app_y;
  long long dmg_aplicacoes_x;
  long long dmg_aplicacoes_y;
  std::span<const DescritorPlugin> plugins;
  std::string_view autores;
  std::string_view descricao;
  std::string_view nome_pacote;
  std::span<const DescritorManifesto> manifestos;
  Textos janelas;
  Textos urls_remotas;
  bool conteudo_local;
  std::span<const DescritorComando> comandos_admitidos;
  std::span<const DescritorComando> comandos_negados;
  std::span<const DescritorEscopo> escopos;
};

}  // namespace vantri::config

// What the configuration generator reads from config/: the application, its permission catalogue
// and its capability already resolved into commands, ready to be written out as tables.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/json/json.hpp"

namespace vantri::config::gerador {

struct Permissao {
  std::string nome;
  std::vector<std::string> permite = {};
  std::vector<std::string> nega = {};
  std::optional<Json> escopo_permitidos = std::nullopt;  // JSON arrays
  std::optional<Json> escopo_negados = std::nullopt;
};

struct Manifesto {
  std::string chave;
  std::string arquivo;
  std::optional<std::vector<std::string>> conjunto_padrao;
  std::map<std::string, Permissao> permissoes;  // ordered by name, as the record stores them
};

struct Escopo {
  Json permitidos = Json::array();
  Json negados = Json::array();
};

struct Capacidade {
  std::vector<std::string> janelas;
  bool conteudo_local = false;
  std::vector<std::string> urls_remotas;
  std::map<std::string, std::uint64_t> admitidos;  // command -> scope number, 0 for none
  std::map<std::string, std::uint64_t> negados;
  std::map<std::uint64_t, Escopo> escopos;
};

struct Aplicacao {
  std::string nome_produto, versao, identificador, pasta_frontend;
  std::vector<std::string> icones;
  std::string versao_minima_macos;
  bool runtime_endurecido = false;
  std::int64_t dmg_largura = 0, dmg_altura = 0, dmg_app_x = 0, dmg_app_y = 0, dmg_aplicacoes_x = 0,
               dmg_aplicacoes_y = 0;
  std::map<std::string, Json> plugins;
  std::string autores, descricao, nome_pacote;
  std::vector<Manifesto> catalogo;  // in the order the record inserts them
  Capacidade capacidade;
};

}  // namespace vantri::config::gerador

// The command gate: decides from the command table whether a page in a window may call a command,
// and with which scope. Pure: no GTK, no I/O, so every rule is tested as a table.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/shell/chamada_pagina.hpp"
#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::plataforma::shell {

// An admitted call: the scope of the entry that admitted it, if that entry has one.
struct Admissao {
  std::optional<std::uint64_t> numero_escopo;
  const EscopoComando* escopo = nullptr;  // into the table; null when there is none
};

// Admits or refuses one call. A refusal is the text the page receives, naming the command.
std::expected<Admissao, std::string> admitir_comando(const TabelaComandos& tabela,
                                                     std::string_view comando,
                                                     std::string_view rotulo_janela,
                                                     const OrigemPagina& pagina);

}  // namespace vantri::plataforma::shell

// Routes one page call: through the command gate, then to the plug-in it names
// ("plugin:NAME|CMD") or to the program's command handler. Every call is answered exactly once,
// by its handler or here.
#pragma once

#include <functional>
#include <string_view>

#include "plataforma/shell/chamada_pagina.hpp"
#include "plataforma/shell/configuracao_app.hpp"
#include "plataforma/shell/construtor_app.hpp"
#include "plataforma/shell/plugin.hpp"

namespace vantri::plataforma::shell {

using BuscaPlugin = std::function<Plugin*(std::string_view nome)>;

void encaminhar_chamada(ChamadaPagina chamada, const TabelaComandos& tabela,
                        const BuscaPlugin& plugins, const ManipuladorComandos& manipulador);

}  // namespace vantri::plataforma::shell

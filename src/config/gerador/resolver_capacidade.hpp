// Resolves the capability file into the command table: every permission it names becomes the
// commands that permission allows or denies, each with the scope the capability attaches.
#pragma once

#include <vector>

#include "config/gerador/json_estrito.hpp"
#include "config/gerador/modelo.hpp"

namespace vantri::config::gerador {

Capacidade resolver_capacidade(Leitor& leitor, const Json& json,
                               const std::vector<Manifesto>& catalogo);

}  // namespace vantri::config::gerador

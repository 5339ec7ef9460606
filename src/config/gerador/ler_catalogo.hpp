// Reads the permission catalogue files under config/permissoes/ and checks them as a whole.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "config/gerador/json_estrito.hpp"
#include "config/gerador/modelo.hpp"

namespace vantri::config::gerador {

// One catalogue file: its manifest key, its commands (each becomes an "allow-" and a "deny-"
// permission), its optional default set and any permission of its own.
Manifesto ler_manifesto(Leitor& leitor, const Json& json);

// Checks what no single file can: unique manifest keys, and default-set members that name an
// existing permission or set.
std::expected<void, std::string> validar_catalogo(const std::vector<Manifesto>& catalogo);

// The manifest with key `chave`, or nullptr.
const Manifesto* achar_manifesto(const std::vector<Manifesto>& catalogo, std::string_view chave);

// The key under which the application's own commands are stored.
inline constexpr std::string_view CHAVE_APP = "__app-acl__";

}  // namespace vantri::config::gerador

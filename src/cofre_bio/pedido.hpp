// The vault's request record `Pedido`, read from a page call's `args` with the exact error texts
// the page receives when it cannot be read.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/json/json.hpp"
#include "plataforma/shell/chamada_pagina.hpp"

namespace vantri::cofre_bio {

// Each field is absent or a text exactly as the page sent it; nothing is checked here.
struct Pedido {
  std::optional<std::string> titulo;
  std::optional<std::string> subtitulo;
  std::optional<std::string> cancelar;
  std::optional<std::string> cred_id;  // `credId` on the page's side
};

// Reads `args` of the call as a Pedido, or gives the text with which to reject the call:
// "invalid args `args` for command `NOME`: ...".
std::expected<Pedido, std::string> ler_pedido(const plataforma::shell::ChamadaPagina& chamada,
                                              std::string_view comando);

// Reads one JSON value as a Pedido, or gives the failure text without the command's prefix.
std::expected<Pedido, std::string> ler_valor_pedido(const Json& valor);

// How a JSON value is named in the "invalid type" texts: "null", "boolean `true`",
// "integer `-3`", "floating point `0.5`", "string \"a\"", "sequence", "map".
std::string descrever_valor(const Json& valor);

// The reader's expectation in its type error.
inline constexpr std::string_view descrever_pedido() { return "struct Pedido"; }

}  // namespace vantri::cofre_bio

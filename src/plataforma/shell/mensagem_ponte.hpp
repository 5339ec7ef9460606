// What crosses the script bridge, as text: a page's call read with limits (size, nesting, byte
// payloads), the calling frame's origin, and the envelope that carries an answer back to the page.
// Pure: the WebKit adapter calls these and tests drive them directly.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "plataforma/json/json.hpp"
#include "plataforma/shell/chamada_pagina.hpp"

namespace vantri::plataforma::shell {

// The URI scheme and host under which the shell serves the application's local content.
inline constexpr std::string_view ESQUEMA_LOCAL = "vantri";
inline constexpr std::string_view HOST_LOCAL = "localhost";

inline constexpr std::size_t TAMANHO_MAXIMO_CHAMADA = 4u * 1024 * 1024;  // bytes of call text
inline constexpr int PROFUNDIDADE_MAXIMA_CHAMADA = 64;                   // nested arrays/objects

// A call as the page wrote it: `{"cmd": name, "args": value}` or `{"cmd": name, "bytes": text}`,
// where each character of the bytes text is one byte (code points 0-255).
struct ChamadaLida {
  std::string comando;
  CargaChamada carga;
};

// Reads a page's call text. Anything malformed comes back as the refusal text for the page.
std::expected<ChamadaLida, std::string> ler_chamada(std::string_view texto);

// The origin of a frame from its own location, as the shell's isolated script reports it: the
// local content when it is under the shell's scheme and host, else the parsed URL.
std::expected<OrigemPagina, std::string> origem_do_quadro(std::string_view href);

// The envelopes the page script turns into resolve (with the value) or reject (with the value).
std::string envelope_resolvido(std::string_view json_texto);
std::string envelope_rejeitado(const Json& valor);

}  // namespace vantri::plataforma::shell

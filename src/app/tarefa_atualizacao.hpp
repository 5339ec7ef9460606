// The update task: once per launch, check for a newer signed build and install it, letting the
// optional file "atualizacao-endpoint.txt" in the application data directory redirect the check.
// It reports nothing and drops every failure.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "plataforma/shell/controle_app.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::app {

inline constexpr std::string_view ARQUIVO_ENDPOINT = "atualizacao-endpoint.txt";

void tarefa_atualizacao(plataforma::shell::ControleApp app);

// The override file's steps, exposed for tests.
namespace substituto {

// Whether `texto` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool utf8_valido(std::string_view texto);
// `texto` (valid UTF-8) without the Unicode White_Space characters at both ends.
std::string_view aparar(std::string_view texto);
// The override URL in `diretorio_dados`, or nothing when the file is missing, unreadable, not
// UTF-8 or not a URL.
std::optional<plataforma::url::Url> ler_endpoint_substituto(
    const std::filesystem::path& diretorio_dados);

}  // namespace substituto

}  // namespace vantri::app

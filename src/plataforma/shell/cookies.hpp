// The webview's cookie store: a SQLite file in the application's data directory, so that a
// cookie with an expiry outlives the launch that set it. A store that cannot be written leaves
// the cookies in memory for this launch instead of stopping the program.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace vantri::plataforma::shell {

inline constexpr const char* ARQUIVO_COOKIES = "cookies.sqlite";

// Makes `diretorio` (and its parents) and the store file in it, and checks that the directory
// takes new data: WebKit reports nothing when it cannot open or write the store.
std::expected<std::filesystem::path, std::string> preparar_arquivo_cookies(
    const std::filesystem::path& diretorio);

// Main thread, before the session's first request. On error, one line on stderr says why.
void guardar_cookies(WebKitNetworkSession* sessao,
                     const std::expected<std::filesystem::path, std::string>& diretorio);

}  // namespace vantri::plataforma::shell

// Where the application keeps its files: the per-application data directory (XDG data home joined
// with the application's identifier) and the user's Downloads folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantri::plataforma::shell {

// From the three sources in order: an absolute $XDG_DATA_HOME, $HOME/.local/share, the password
// database's home/.local/share. Null or empty sources are skipped; none left is an error.
std::expected<std::filesystem::path, std::string> diretorio_dados_app(
    std::string_view identificador, const char* xdg_data_home, const char* home,
    const char* home_senhas);

// The same, read from this process's environment and the password database.
std::expected<std::filesystem::path, std::string> diretorio_dados_app(
    std::string_view identificador);

// The XDG Downloads folder when the user has one configured, else $HOME/Downloads.
std::filesystem::path pasta_downloads();

}  // namespace vantri::plataforma::shell

// Directory resolution. GLib's own data-dir lookup never fails (it falls back to a temporary
// directory), so the data directory is resolved here where "no home" can be reported.
#include "plataforma/shell/diretorios.hpp"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vantri::plataforma::shell {

namespace {

// True only for a non-null string with at least one character, so an empty environment variable
// counts as unset.
bool preenchido(const char* texto) { return texto != nullptr && texto[0] != '\0'; }

std::string home_das_senhas() {
  // sysconf returns -1 when the system sets no limit, and then a 16384-byte buffer is used
  // instead.
  long tamanho = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(tamanho > 0 ? static_cast<std::size_t>(tamanho) : 16384);
  passwd registro{};
  passwd* achado = nullptr;
  // A failed lookup, no entry for this user, or an empty home all give an empty string, which the
  // caller treats as a missing source.
  if (getpwuid_r(getuid(), &registro, buffer.data(), buffer.size(), &achado) != 0 ||
      achado == nullptr || !preenchido(achado->pw_dir)) {
    return {};
  }
  // pw_dir points into `buffer`, so it is copied into the returned string before the buffer goes
  // away.
  return achado->pw_dir;
}

}  // namespace

std::expected<std::filesystem::path, std::string> diretorio_dados_app(
    std::string_view identificador, const char* xdg_data_home, const char* home,
    const char* home_senhas) {
  // The identifier becomes a single path component, so a value that would name the base itself,
  // its parent or a nested path is refused before any source is read.
  if (identificador.empty() || identificador.find('/') != std::string_view::npos ||
      identificador == "." || identificador == "..") {
    return std::unexpected("the application identifier cannot name a directory: " +
                           std::string(identificador));
  }
  std::filesystem::path base;
  // A relative $XDG_DATA_HOME is ignored as the XDG base directory rules require, and the lookup
  // moves on to $HOME; for example HOME=/home/u and identifier "notas" give
  // /home/u/.local/share/notas.
  if (preenchido(xdg_data_home) && std::filesystem::path(xdg_data_home).is_absolute()) {
    base = xdg_data_home;
  } else if (preenchido(home)) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else if (preenchido(home_senhas)) {
    base = std::filesystem::path(home_senhas) / ".local" / "share";
  } else {
    return std::unexpected(std::string("no home directory could be found"));
  }
  return base / std::string(identificador);
}

std::expected<std::filesystem::path, std::string> diretorio_dados_app(
    std::string_view identificador) {
  // The password database is read even when $HOME is set, and `senhas` must stay alive during the
  // call because only its c_str is passed.
  const std::string senhas = home_das_senhas();
  return diretorio_dados_app(identificador, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                             senhas.c_str());
}

std::filesystem::path pasta_downloads() {
  // No configured Downloads directory gives null or empty here, and the code then falls back to
  // the home directory.
  if (const char* pasta = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); preenchido(pasta)) {
    return pasta;
  }
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace vantri::plataforma::shell

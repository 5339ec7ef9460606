// Cookie persistence on WebKit's network session. The checks come first because the network
// process opens the store later, on its own, and only logs a failure there.
#include "plataforma/shell/cookies.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace vantri::plataforma::shell {

namespace {

constexpr const char* CHAVE_ARMAZENAMENTO = "vantri-cookies-guardados";

// An open file, closed when its owner dies.
using Arquivo = std::unique_ptr<std::FILE, decltype([](std::FILE* f) { std::fclose(f); })>;

Arquivo abrir(const char* caminho, int modo) {
  const int fd = ::open(caminho, modo | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  Arquivo arquivo(::fdopen(fd, "w"));
  if (!arquivo) ::close(fd);
  return arquivo;
}

std::string falha(const std::filesystem::path& caminho, int erro) {
  return caminho.string() + ": " + std::strerror(erro);
}

// A full disk still lets an existing file be opened: write one page to an unnamed file in the
// directory, which the file system must find room for. A file system without unnamed files is
// not probed.
std::expected<void, std::string> cabe_uma_pagina(const std::filesystem::path& diretorio) {
  Arquivo teste = abrir(diretorio.c_str(), O_TMPFILE | O_WRONLY);
  if (!teste) {
    if (errno == EOPNOTSUPP || errno == EISDIR) return {};
    return std::unexpected(falha(diretorio, errno));
  }
  const std::array<char, 4096> pagina{};
  if (std::fwrite(pagina.data(), 1, pagina.size(), teste.get()) != pagina.size() ||
      std::fflush(teste.get()) != 0) {
    return std::unexpected(falha(diretorio, errno != 0 ? errno : ENOSPC));
  }
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> preparar_arquivo_cookies(
    const std::filesystem::path& diretorio) {
  std::error_code erro;
  std::filesystem::create_directories(diretorio, erro);
  if (erro) return std::unexpected(diretorio.string() + ": " + erro.message());
  const auto arquivo = diretorio / ARQUIVO_COOKIES;
  if (!abrir(arquivo.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW)) {
    return std::unexpected(falha(arquivo, errno));
  }
  if (auto espaco = cabe_uma_pagina(diretorio); !espaco) return std::unexpected(espaco.error());
  return arquivo;
}

void guardar_cookies(WebKitNetworkSession* sessao,
                     const std::expected<std::filesystem::path, std::string>& diretorio) {
  // A session's store is set once. Setting it again swaps the network process's cookie jar under
  // the requests still in flight, which WebKit does not survive (the default session outlives an
  // application when several run in one process, as they do in tests).
  if (g_object_get_data(G_OBJECT(sessao), CHAVE_ARMAZENAMENTO) != nullptr) return;
  g_object_set_data(G_OBJECT(sessao), CHAVE_ARMAZENAMENTO, GINT_TO_POINTER(1));
  auto arquivo =
      diretorio
          ? preparar_arquivo_cookies(*diretorio)
          : std::expected<std::filesystem::path, std::string>(std::unexpected(diretorio.error()));
  if (!arquivo) {
    std::fprintf(stderr, "cookies are kept in memory for this launch only: %s\n",
                 arquivo.error().c_str());
    return;
  }
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(sessao),
                                               arquivo->c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

}  // namespace vantri::plataforma::shell

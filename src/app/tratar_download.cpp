// The download handler: remembers each download's destination under its URL and reveals the file
// when that download ends well.
#include "app/tratar_download.hpp"

#include <optional>
#include <system_error>
#include <type_traits>
#include <variant>

#include "plataforma/opener/opener.hpp"

namespace vantri::app {

namespace {

namespace shell = plataforma::shell;

void lembrar(MapaDownloads& mapa, const shell::DownloadSolicitado& pedido) {
  std::lock_guard trava(mapa.mutex);
  if (mapa.quebrado) return;
  try {
    mapa.destinos.insert_or_assign(std::string(pedido.url.href()), pedido.destino);
  } catch (...) {
    mapa.quebrado = true;
  }
}

std::optional<std::filesystem::path> esquecer(MapaDownloads& mapa,
                                              const plataforma::url::Url& url) {
  std::lock_guard trava(mapa.mutex);
  if (mapa.quebrado) return std::nullopt;
  // Finding by view and extracting the node allocate nothing, so nothing here can throw.
  auto entrada = mapa.destinos.find(url.href());
  if (entrada == mapa.destinos.end()) return std::nullopt;
  return std::move(mapa.destinos.extract(entrada).mapped());
}

void revelar(const shell::ControleApp& app, const std::filesystem::path& destino) {
  std::error_code erro;
  auto canonico = std::filesystem::canonical(destino, erro);
  if (erro) return;
  if (auto* opener = app.plugin<plataforma::opener::Opener>()) {
    (void)opener->revelar_no_finder(canonico);
  }
}

}  // namespace

bool tratar_download(const shell::ControleApp& app, MapaDownloads& mapa, const shell::Webview&,
                     shell::EventoDownload& evento) {
  try {
    std::visit(
        [&](auto& caso) {
          using Caso = std::decay_t<decltype(caso)>;
          if constexpr (std::is_same_v<Caso, shell::DownloadSolicitado>) {
            lembrar(mapa, caso);
          } else {
            auto destino = esquecer(mapa, caso.url);
            if (caso.sucesso && destino) revelar(app, *destino);
          }
        },
        evento);
  } catch (...) {
    // Nothing here may stop a download or escape into the webview's callback.
  }
  return true;
}

}  // namespace vantri::app

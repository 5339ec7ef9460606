// PLACEHOLDER: the download handler replaces this.
#include "app/tratar_download.hpp"

namespace vantri::app {

bool tratar_download(const plataforma::shell::ControleApp&, MapaDownloads&,
                     const plataforma::shell::Webview&, plataforma::shell::EventoDownload&) {
  return true;
}

}  // namespace vantri::app

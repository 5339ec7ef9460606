// The download handler of the main window and the map of downloads in flight.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "plataforma/shell/controle_app.hpp"
#include "plataforma/shell/janela.hpp"

namespace vantri::app {

// Requested URL (its serialisation) -> the destination remembered for it.
struct MapaDownloads {
  std::mutex mutex;
  std::map<std::string, std::filesystem::path, std::less<>> destinos;
  // Set for good when an update of `destinos` failed half-way under the lock (an allocation that
  // threw): from then on the handler leaves the map alone, remembering and revealing nothing.
  bool quebrado = false;
};

// Always true: every requested download goes ahead to its proposed destination, unchanged. When a
// remembered download succeeds, its file is revealed in the file manager. Every failure is silent.
bool tratar_download(const plataforma::shell::ControleApp& app, MapaDownloads& mapa,
                     const plataforma::shell::Webview& webview,
                     plataforma::shell::EventoDownload& evento);

}  // namespace vantri::app

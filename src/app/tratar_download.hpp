// The download handler of the main window and the map of downloads in flight.
#pragma once

#include <filesystem>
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
  std::map<std::string, std::filesystem::path> destinos;
};

// Always true: every requested download goes ahead to its proposed destination, unchanged.
bool tratar_download(const plataforma::shell::ControleApp& app, MapaDownloads& mapa,
                     const plataforma::shell::Webview& webview,
                     plataforma::shell::EventoDownload& evento);

}  // namespace vantri::app

// What the program asks of a webview window: its attributes and the callbacks it installs for
// navigations and downloads. No GTK or WebKit type appears here.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "plataforma/shell/pedido_midia.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::plataforma::shell {

struct TamanhoLogico {
  double largura = 0;
  double altura = 0;
};

// What a window shows: a remote page, or a path of the application's local content.
struct PaginaExterna {
  url::Url url;
};
struct PaginaLocal {
  std::string caminho;  // "/index.html"
};
using ConteudoJanela = std::variant<PaginaExterna, PaginaLocal>;

// The webview that raised an event.
struct Webview {
  std::string rotulo;
};

// A download is about to start. `destino` is the shell's proposal; the handler may change it.
struct DownloadSolicitado {
  url::Url url;
  std::filesystem::path& destino;
};

// A download has ended, successfully or not.
struct DownloadConcluido {
  url::Url url;
  std::optional<std::filesystem::path> caminho;
  bool sucesso = false;
};

using EventoDownload = std::variant<DownloadSolicitado, DownloadConcluido>;

// Who asked for a navigation, as far as the shell can tell.
struct OrigemNavegacao {
  // The main frame's own: a click (by a person or by script) on a link of the top document, or a
  // server's redirect of the main frame's navigation. A navigation the shell cannot tie to the
  // main frame counts as another frame's.
  bool quadro_principal = false;
  // A person's click or key press caused it.
  bool gesto = false;
};

// Asked before every navigation of every frame: true lets it go on, false cancels it.
using PoliticaNavegacao = std::function<bool(const url::Url&, const OrigemNavegacao&)>;
// Told of every download; true lets a requested download go on.
using ManipuladorDownload = std::function<bool(const Webview&, EventoDownload&)>;

struct AtributosJanela {
  std::string rotulo;
  ConteudoJanela conteudo;
  std::string titulo;
  TamanhoLogico tamanho_interno{800, 600};
  std::optional<double> largura_minima;
  std::optional<double> altura_minima;
  bool redimensionavel = true;
  std::optional<std::string> agente_usuario;
  PoliticaNavegacao ao_navegar;   // none: every navigation goes on
  ManipuladorDownload ao_baixar;  // none: downloads go on to the proposed destination
  PoliticaMidia ao_pedir_midia;   // none: every camera and microphone request is denied
};

}  // namespace vantri::plataforma::shell

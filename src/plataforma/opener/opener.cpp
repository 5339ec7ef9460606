// The opener's operations over its system calls, and its URL command with the scope check.
#include "plataforma/opener/opener.hpp"

#include <utility>

#include "plataforma/opener/escopo_url.hpp"
#include "plataforma/shell/chamada_pagina.hpp"
#include "plataforma/url/url.hpp"

namespace vantri::plataforma::opener {

Opener::Opener(std::shared_ptr<SistemaAbertura> sistema) : sistema_(std::move(sistema)) {}

std::expected<void, std::string> Opener::abrir_url_externa(
    std::string_view url, std::optional<std::string_view> aplicativo) const {
  std::optional<std::string> nome_aplicativo;
  if (aplicativo) nome_aplicativo.emplace(*aplicativo);
  return sistema_->abrir_uri(std::string(url), nome_aplicativo);
}

std::expected<void, std::string> Opener::revelar_no_finder(
    const std::filesystem::path& caminho) const {
  if (!caminho.is_absolute()) {
    return std::unexpected("revelar precisa de um caminho absoluto: " + caminho.string());
  }
  // The file manager may answer later; the fallback then runs on this thread's main context.
  sistema_->mostrar_no_gerenciador(caminho, [sistema = sistema_, pasta = caminho.parent_path()](
                                                std::expected<void, std::string> resultado) {
    if (!resultado) (void)sistema->abrir_pasta(pasta);
  });
  return {};
}

bool Opener::tratar_comando(shell::ChamadaPagina& chamada, std::string_view comando,
                            const shell::EscopoComando* escopo) {
  if (comando != "open_url") return false;
  auto respondedor = std::move(chamada.respondedor);

  auto argumento = shell::ler_argumento(chamada, comando, "url");
  if (!argumento) {
    std::move(respondedor).rejeitar(Json(argumento.error()));
    return true;
  }
  if (!argumento->is_string()) {
    std::move(respondedor)
        .rejeitar(Json("invalid args `url` for command `open_url`: expected a string"));
    return true;
  }
  const auto& texto = argumento->get_ref<const std::string&>();
  // What is matched and what is handed to the system is the URL's own serialisation, so the
  // scope judges exactly the address that will be opened.
  auto url = url::Url::parse(texto);
  if (!url) {
    std::move(respondedor).rejeitar(Json("invalid url for command `open_url`: " + texto));
    return true;
  }
  if (!url_no_escopo(escopo, url->href())) {
    std::move(respondedor)
        .rejeitar(Json("Not allowed to open url " + std::string(url->href()) +
                       ": it is outside the scope of " + std::string(COMANDO_ABRIR_URL)));
    return true;
  }
  if (auto aberto = abrir_url_externa(url->href()); !aberto) {
    std::move(respondedor).rejeitar(Json("failed to open url: " + aberto.error()));
    return true;
  }
  std::move(respondedor).resolver("null");
  return true;
}

}  // namespace vantri::plataforma::opener

// Helpers for shell tests that run the real shell: a configuration whose command table admits
// given commands from the local content of the window "main", embedded pages, and a run of
// rodar_app that a watchdog ends if the page never reports.
#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "plataforma/shell/construtor_app.hpp"

namespace vantri::testes {

// Brotli-compressed copies of the pages, kept alive for the configuration that points at them.
struct PaginasEmbutidas {
  std::map<std::string, std::vector<std::uint8_t>> comprimidas;
};

// `comandos` are admitted from local content in the window "main"; an entry may name a scope.
plataforma::shell::ConfiguracaoApp configuracao_teste(
    const std::string& identificador, const std::map<std::string, std::string>& paginas,
    PaginasEmbutidas& guardadas, const std::vector<std::string>& comandos,
    const std::map<std::string, std::uint64_t>& escopos = {});

std::vector<std::uint8_t> comprimir_brotli(const std::string& texto);

// A window on a page of the local content, with the shell's defaults otherwise.
plataforma::shell::AtributosJanela janela_local(std::string rotulo, std::string caminho);

// A fresh application id for each run in this process.
std::string identificador_unico();

// rodar_app, asked to quit with status 124 when `limite` passes.
std::expected<int, std::string> rodar_com_limite(plataforma::shell::ConstrutorApp construtor,
                                                 plataforma::shell::ConfiguracaoApp configuracao,
                                                 std::chrono::seconds limite);

}  // namespace vantri::testes

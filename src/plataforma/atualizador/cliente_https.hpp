// The update plug-in's network: https-only GET requests with time limits and a size cap, either
// into memory (the release record) or into a file descriptor (the release), through the desktop's
// proxy settings. Only the .cpp sees libsoup. Each call blocks its thread and runs on a main
// context of its own: call it from a blocking-pool thread, never from the GTK main loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/atualizador/erro.hpp"

namespace vantri::plataforma::atualizador {

struct LimitesRede {
  std::chrono::seconds tempo_conexao{30};
  std::int64_t velocidade_minima = 1024;  // bytes a second; slower for tempo_lento is a stall
  std::chrono::seconds tempo_lento{30};
  std::uint64_t maximo_registro = 1024 * 1024;
  std::uint64_t maximo_lancamento = std::uint64_t{1} << 30;
};

struct OpcoesHttps {
  // Trust this CA file (PEM) alone instead of the system's store. Settable in code only (tests).
  std::optional<std::filesystem::path> ca_exclusiva;
  LimitesRede limites;
  std::string agente_usuario = "vantri-atualizador";
};

struct RespostaTexto {
  long status = 0;
  std::string corpo;
};

// GET `url` with the Accept header `aceitar`. Any HTTP status comes back; the body must fit in
// `maximo` bytes.
std::expected<RespostaTexto, ErroAtualizador> obter_texto(const std::string& url,
                                                          std::string_view aceitar,
                                                          const OpcoesHttps& opcoes,
                                                          std::uint64_t maximo);

// GET `url` with the Accept header `aceitar`, writing the body to `fd` at its current offset. A
// status of 400 or more, a body over `maximo` bytes or a stall fails.
std::expected<void, ErroAtualizador> baixar_para_arquivo(const std::string& url,
                                                         std::string_view aceitar, int fd,
                                                         const OpcoesHttps& opcoes,
                                                         std::uint64_t maximo);

}  // namespace vantri::plataforma::atualizador

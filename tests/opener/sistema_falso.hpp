// An opener system for tests: records every call and launches nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/opener/opener.hpp"

namespace vantri::teste {

// Each override appends its argument to the matching vector, so a test can read back every call in
// order; nothing is launched and nothing touches a bus.
class SistemaFalso final : public plataforma::opener::SistemaAbertura {
 public:
  std::vector<std::string> uris_abertas;
  // Parallel to uris_abertas: entry i is the application asked for with the i-th URI, or nullopt
  // when none was named.
  std::vector<std::optional<std::string>> aplicativos;
  std::vector<std::filesystem::path> itens_mostrados;
  std::vector<std::filesystem::path> pastas_abertas;
  // A default-constructed std::expected<void, std::string> holds a value, so abrir_uri succeeds
  // unless a test stores an error here.
  std::expected<void, std::string> resultado_abrir;  // what abrir_uri answers
  bool gerenciador_responde = true;

  std::expected<void, std::string> abrir_uri(
      const std::string& uri, const std::optional<std::string>& aplicativo) override {
    uris_abertas.push_back(uri);
    aplicativos.push_back(aplicativo);
    return resultado_abrir;
  }
  void mostrar_no_gerenciador(const std::filesystem::path& arquivo,
                              AoTerminar ao_terminar) override {
    itens_mostrados.push_back(arquivo);
    if (gerenciador_responde) {
      // The callback runs synchronously, before mostrar_no_gerenciador returns, so the caller's
      // completion path runs inside the call itself.
      ao_terminar({});
    } else {
      ao_terminar(std::unexpected(std::string("no file manager")));
    }
  }
  std::expected<void, std::string> abrir_pasta(const std::filesystem::path& pasta) override {
    pastas_abertas.push_back(pasta);
    // Opening a folder never fails here; only abrir_uri's answer can be set.
    return {};
  }
};

}  // namespace vantri::teste

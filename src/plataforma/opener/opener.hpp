// The opener plug-in: hands URLs to the system's default handler, reveals files in the file
// manager, and serves its page script's URL command "plugin:opener|open_url".
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/shell/plugin.hpp"

namespace vantri::plataforma::opener {

// The system calls the opener makes. The GIO adapter implements it; tests implement it too, so
// that nothing is launched while the callers' logic runs.
class SistemaAbertura {
 public:
  using AoTerminar = std::move_only_function<void(std::expected<void, std::string>)>;
  virtual ~SistemaAbertura() = default;
  // Opens `uri` with the default handler for its scheme, or with the named application (a
  // desktop-entry id such as "org.gnome.Epiphany"), without going through a shell.
  virtual std::expected<void, std::string> abrir_uri(
      const std::string& uri, const std::optional<std::string>& aplicativo) = 0;
  // Asks the file manager to show `arquivo` selected. `ao_terminar` runs once with the outcome, on
  // the calling thread's main context (maybe before this returns).
  virtual void mostrar_no_gerenciador(const std::filesystem::path& arquivo,
                                      AoTerminar ao_terminar) = 0;
  // Opens the local directory `pasta` with its default handler.
  virtual std::expected<void, std::string> abrir_pasta(const std::filesystem::path& pasta) = 0;
};

class Opener : public shell::Plugin {
 public:
  static constexpr std::string_view NOME = "opener";
  // The URL command, as the page names it and as the plug-in receives it.
  static constexpr std::string_view COMANDO_ABRIR_URL = "plugin:opener|open_url";

  explicit Opener(std::shared_ptr<SistemaAbertura> sistema);

  std::string_view nome() const override { return NOME; }
  std::string script_pagina() const override;
  bool tratar_comando(shell::ChamadaPagina& chamada, std::string_view comando,
                      const shell::EscopoComando* escopo) override;

  // Opens `url` with the system's default handler for its scheme (or the named application).
  std::expected<void, std::string> abrir_url_externa(
      std::string_view url, std::optional<std::string_view> aplicativo = std::nullopt) const;
  // Shows `caminho` selected in a file-manager window; when no file manager answers, opens the
  // folder that holds it instead. Errors of the fallback are dropped.
  std::expected<void, std::string> revelar_no_finder(const std::filesystem::path& caminho) const;

 private:
  std::shared_ptr<SistemaAbertura> sistema_;
};

// The opener on the real system: GIO for URLs and folders, FileManager1 on the session bus.
std::unique_ptr<Opener> criar_opener();

}  // namespace vantri::plataforma::opener

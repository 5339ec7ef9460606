// The default window icon. GTK 4 names window icons from the icon theme only, so the shell writes
// the configured image as a PNG into a private directory on the theme's search path.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::plataforma::shell {

// Owns the private icon directory and removes it when it dies.
class IconeJanela {
 public:
  IconeJanela() = default;
  explicit IconeJanela(std::filesystem::path pasta) : pasta_(std::move(pasta)) {}
  IconeJanela(IconeJanela&& outro) noexcept : pasta_(std::exchange(outro.pasta_, {})) {}
  IconeJanela& operator=(IconeJanela&& outro) noexcept;
  IconeJanela(const IconeJanela&) = delete;
  IconeJanela& operator=(const IconeJanela&) = delete;
  ~IconeJanela();

 private:
  std::filesystem::path pasta_;
};

// Main thread, after GTK is initialised. An empty image installs nothing.
std::expected<IconeJanela, std::string> instalar_icone_janela(const Imagem& imagem,
                                                              std::string_view nome_icone);

}  // namespace vantri::plataforma::shell

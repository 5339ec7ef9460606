// PLACEHOLDER: the GIO and D-Bus opener replaces this.
#include "plataforma/opener/opener.hpp"

namespace vantri::plataforma::opener {

std::expected<void, std::string> Opener::abrir_url_externa(std::string_view,
                                                           std::optional<std::string_view>) const {
  return std::unexpected(std::string("não implementado"));
}
std::expected<void, std::string> Opener::revelar_no_finder(const std::filesystem::path&) const {
  return std::unexpected(std::string("não implementado"));
}
std::unique_ptr<Opener> criar_opener() { return std::make_unique<Opener>(); }

}  // namespace vantri::plataforma::opener

// Matching a URL against the "url" globs of a command scope; the schemes the opener hands over.
#include "plataforma/opener/escopo_url.hpp"

#include <optional>
#include <vector>

#include "plataforma/urlpattern/glob.hpp"

namespace vantri::plataforma::opener {

namespace {

// Whether `entrada` matches `url`; nullopt when the entry has no usable pattern.
std::optional<bool> entrada_casa(const Json& entrada, std::string_view url) {
  if (!entrada.is_object()) return std::nullopt;
  auto membro = entrada.find("url");
  if (membro == entrada.end() || !membro->is_string()) return std::nullopt;
  auto glob = urlpattern::Glob::compile(membro->get_ref<const std::string&>());
  if (!glob) return std::nullopt;
  return glob->matches(url);
}

}  // namespace

bool url_no_escopo(const shell::EscopoComando* escopo, std::string_view url) {
  if (escopo == nullptr) return false;
  for (const auto& negado : escopo->negados) {
    auto casa = entrada_casa(negado, url);
    if (casa.value_or(negado.is_object() && negado.contains("url"))) return false;
  }
  for (const auto& permitido : escopo->permitidos) {
    if (entrada_casa(permitido, url).value_or(false)) return true;
  }
  return false;
}

bool esquema_entregavel(std::string_view esquema) {
  return esquema == "http" || esquema == "https" || esquema == "mailto" || esquema == "tel";
}

}  // namespace vantri::plataforma::opener

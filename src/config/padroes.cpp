// Pattern compilation for the capability (see padroes.hpp).
#include "config/padroes.hpp"

namespace vantri::config {

namespace urlpattern = plataforma::urlpattern;

std::expected<urlpattern::UrlPattern, std::string> compilar_padrao_remoto(std::string_view texto) {
  auto lido = urlpattern::UrlPattern::create(texto);
  if (!lido)
    return std::unexpected("bad URL pattern \"" + std::string(texto) +
                           "\": " + lido.error().mensagem);
  // The getters give each component's pattern string after parsing; feeding them back through an
  // init dictionary, with the three components widened, gives the pattern the gate matches with.
  auto largo = [](const std::string& componente) {
    return componente.empty() ? std::string("*") : componente;
  };
  urlpattern::UrlPatternInit init;
  init.protocol = lido->protocol();
  init.username = lido->username();
  init.password = lido->password();
  init.hostname = lido->hostname();
  init.port = lido->port();
  init.pathname = lido->pathname() == "/" ? std::string("*") : largo(lido->pathname());
  init.search = largo(lido->search());
  init.hash = largo(lido->hash());
  auto padrao = urlpattern::UrlPattern::create(init);
  if (!padrao)
    return std::unexpected("bad URL pattern \"" + std::string(texto) +
                           "\": " + padrao.error().mensagem);
  return std::move(*padrao);
}

std::expected<urlpattern::Glob, std::string> compilar_padrao_janela(std::string_view texto) {
  auto glob = urlpattern::Glob::compile(texto);
  if (!glob)
    return std::unexpected("bad window pattern \"" + std::string(texto) + "\": " + glob.error());
  return std::move(*glob);
}

}  // namespace vantri::config

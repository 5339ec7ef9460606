// The admission rule over the resolved command table: deny entries first, then the first allow
// entry whose window pattern and origin both match the calling page.
#include "plataforma/shell/portao_comandos.hpp"

#include <algorithm>

namespace vantri::plataforma::shell {

namespace {

// An entry's windows match when any of its globs matches the window label, so an entry with no
// globs matches no window.
bool janela_casa(const AcessoComando& acesso, std::string_view rotulo) {
  return std::ranges::any_of(acesso.janelas,
                             [&](const urlpattern::Glob& g) { return g.matches(rotulo); });
}

// An entry for local content matches only a local page. Any other entry needs the page to be a URL
// that passes the entry's remote pattern.
bool origem_casa(const AcessoComando& acesso, const OrigemPagina& pagina) {
  if (std::holds_alternative<ConteudoLocal>(acesso.contexto)) {
    return std::holds_alternative<ConteudoLocal>(pagina);
  }
  const auto* url = std::get_if<url::Url>(&pagina);
  return url != nullptr && std::get<PadraoRemoto>(acesso.contexto).padrao.test(*url);
}

// Entries are tried in table order and the first match wins, so that order decides which entry's
// scope the call gets.
const AcessoComando* primeiro_que_casa(const std::vector<AcessoComando>& acessos,
                                       std::string_view rotulo, const OrigemPagina& pagina) {
  for (const auto& acesso : acessos) {
    if (janela_casa(acesso, rotulo) && origem_casa(acesso, pagina)) return &acesso;
  }
  return nullptr;
}

// Every refusal has this same text, whatever rule refused, so the page cannot tell which check
// failed.
std::string recusa(std::string_view comando) {
  return "Command " + std::string(comando) + " not allowed by ACL";
}

}  // namespace

std::expected<Admissao, std::string> admitir_comando(const TabelaComandos& tabela,
                                                     std::string_view comando,
                                                     std::string_view rotulo_janela,
                                                     const OrigemPagina& pagina) {
  const std::string nome(comando);
  // Deny is checked before allow: a matching deny entry refuses the call even when an allow entry
  // would also match it.
  if (auto negado = tabela.comandos_negados.find(nome); negado != tabela.comandos_negados.end()) {
    if (primeiro_que_casa(negado->second, rotulo_janela, pagina) != nullptr) {
      return std::unexpected(recusa(comando));
    }
  }
  auto admitido = tabela.comandos_admitidos.find(nome);
  // A command with no allow entries is refused.
  if (admitido == tabela.comandos_admitidos.end()) return std::unexpected(recusa(comando));
  const AcessoComando* acesso = primeiro_que_casa(admitido->second, rotulo_janela, pagina);
  if (acesso == nullptr) return std::unexpected(recusa(comando));

  Admissao admissao;
  admissao.numero_escopo = acesso->escopo;
  // Only an entry that names a scope gets one; otherwise the scope pointer stays null.
  if (acesso->escopo) {
    // An entry naming a scope the table lacks would reach its plug-in unrestricted: refuse it.
    auto e = tabela.escopos_comando.find(*acesso->escopo);
    if (e == tabela.escopos_comando.end()) return std::unexpected(recusa(comando));
    admissao.escopo = &e->second;
  }
  return admissao;
}

}  // namespace vantri::plataforma::shell

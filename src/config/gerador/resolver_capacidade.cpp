// Capability resolution (see resolver_capacidade.hpp).
#include "config/gerador/resolver_capacidade.hpp"

#include <set>

#include "config/gerador/ler_catalogo.hpp"
#include "config/padroes.hpp"

namespace vantri::config::gerador {

namespace {

// The name under which the gate knows a command: the application's under its plain name, a
// plug-in's (or core module's) as "plugin:NAME|command".
std::string nome_comando(const Manifesto& m, const std::string& comando) {
  // The application's commands keep their plain name.
  if (m.chave == CHAVE_APP) return comando;
  // A leading "core:" is dropped. Manifest "core:window" with command "close" gives
  // "plugin:window|close", and manifest "fs" gives "plugin:fs|close".
  const auto modulo = m.chave.starts_with("core:") ? m.chave.substr(5) : m.chave;
  return "plugin:" + modulo + "|" + comando;
}

// Collects the permissions an identifier names: a permission, or a set whose members are
// followed (members without a manifest key belong to the set's own manifest).
void coletar(const std::vector<Manifesto>& catalogo, const std::string& identificador,
             const Manifesto& contexto, std::set<std::string>& vistos,
             std::vector<std::pair<const Manifesto*, const Permissao*>>& saida, Leitor& leitor,
             const std::string& onde) {
  // Same split as in validar_catalogo. Without a colon, the id is looked up in `contexto`, which
  // is the application manifest at the top level and the set's own manifest during recursion.
  const auto dois_pontos = identificador.rfind(':');
  const Manifesto* m = &contexto;
  std::string id = identificador;
  if (dois_pontos != std::string::npos) {
    m = achar_manifesto(catalogo, identificador.substr(0, dois_pontos));
    id = identificador.substr(dois_pontos + 1);
  }
  // An unknown manifest key is reported and nothing is collected for it.
  if (!m) return leitor.falhar(onde, "\"" + identificador + "\" names no manifest");
  // `vistos` holds "manifest:id" pairs already visited. It makes each permission collected once
  // per entry and stops default sets that include each other. For example, A's default lists
  // "b:default" and B's default lists "a:default": the second visit to A's default returns here.
  if (!vistos.insert(m->chave + ":" + id).second) return;
  // A permission whose name matches the id is taken before any set, even when the id is "default".
  if (const auto it = m->permissoes.find(id); it != m->permissoes.end()) {
    saida.emplace_back(m, &it->second);
    return;
  }
  // Recurses with the set's manifest as context, so its colon-free members resolve inside that
  // manifest.
  if (id == "default" && m->conjunto_padrao) {
    for (const auto& membro : *m->conjunto_padrao)
      coletar(catalogo, membro, *m, vistos, saida, leitor, onde);
    return;
  }
  leitor.falhar(onde, "\"" + identificador + "\" names no permission or set");
}

}  // namespace

// "identificador" and "descricao" are read but their values are not kept. The window and URL
// patterns are compiled only so that bad ones are reported; only the original strings are stored.
Capacidade resolver_capacidade(Leitor& leitor, const Json& json,
                               const std::vector<Manifesto>& catalogo) {
  Capacidade cap;
  Objeto raiz(leitor, json, "");
  raiz.texto("identificador");
  raiz.texto_opcional("descricao");
  cap.janelas = raiz.textos("janelas");
  cap.conteudo_local = raiz.booleano("conteudo_local");
  cap.urls_remotas = raiz.textos("urls_remotas");
  for (std::size_t i = 0; i < cap.janelas.size(); ++i) {
    if (auto g = compilar_padrao_janela(cap.janelas[i]); !g)
      leitor.falhar("/janelas/" + std::to_string(i), g.error());
  }
  for (std::size_t i = 0; i < cap.urls_remotas.size(); ++i) {
    if (auto p = compilar_padrao_remoto(cap.urls_remotas[i]); !p)
      leitor.falhar("/urls_remotas/" + std::to_string(i), p.error());
  }
  // With no window pattern, or with neither local content nor a remote URL, no page could call a
  // command, so the capability is reported.
  if (cap.janelas.empty()) leitor.falhar("/janelas", "no window may call anything");
  if (!cap.conteudo_local && cap.urls_remotas.empty())
    leitor.falhar("/urls_remotas", "no page may call anything");

  // Colon-free identifiers resolve against the application manifest. Without it, the patterns are
  // returned but no commands.
  const Manifesto* app = achar_manifesto(catalogo, CHAVE_APP);
  if (!app) {
    leitor.falhar("", "the catalogue has no \"" + std::string(CHAVE_APP) + "\" manifest");
    return cap;
  }
  // The checks below also cover a null result, in which case the loop does not run.
  const Json* permissoes = raiz.valor("permissoes");
  if (permissoes && !permissoes->is_array()) leitor.falhar("/permissoes", "expected an array");
  for (std::size_t i = 0; permissoes && permissoes->is_array() && i < permissoes->size(); ++i) {
    const auto onde = "/permissoes/" + std::to_string(i);
    const Json& entrada = (*permissoes)[i];
    std::string identificador;
    std::optional<Escopo> escopo;
    // An entry is either a plain identifier string, or an object with "identificador" and optional
    // "permitidos"/"negados" scope lists.
    if (entrada.is_string()) {
      identificador = entrada.get<std::string>();
    } else {
      Objeto o(leitor, entrada, onde);
      identificador = o.texto("identificador");
      const Json* permitidos = o.valor_opcional("permitidos");
      const Json* negados = o.valor_opcional("negados");
      for (const Json* lista : {permitidos, negados}) {
        if (lista && !lista->is_array()) leitor.falhar(onde, "a scope list must be an array");
      }
      // A scope is created only when at least one list is present; a missing list becomes an empty
      // array.
      if (permitidos || negados) {
        escopo =
            Escopo{permitidos ? *permitidos : Json::array(), negados ? *negados : Json::array()};
      }
      o.fechar();
    }
    // A fresh set for each entry, so two entries naming the same permission each collect it.
    std::set<std::string> vistos;
    std::vector<std::pair<const Manifesto*, const Permissao*>> achadas;
    coletar(catalogo, identificador, *app, vistos, achadas, leitor, onde);

    // Entries with a scope get numbers 1, 2, 3… in entry order, and 0 means none. For example,
    // with "x", then {y with permitidos}, then {z with negados}: x's commands get 0, y's get 1 and
    // z's get 2.
    std::uint64_t numero = 0;
    if (escopo) {
      numero = cap.escopos.size() + 1;
      cap.escopos.emplace(numero, *escopo);
    }
    for (const auto& [m, p] : achadas) {
      // Only scopes attached by the capability are allowed. A catalogue permission that carries
      // its own scope is reported.
      if (p->escopo_permitidos || p->escopo_negados)
        leitor.falhar(onde, "\"" + p->nome +
                                "\" carries a scope of its own, which a capability "
                                "cannot grant here");
      // Assignment into the map means a later entry naming the same command overwrites its scope
      // number. Allowed and denied commands are kept apart, so one command can appear in both
      // maps.
      for (const auto& c : p->permite) cap.admitidos[nome_comando(*m, c)] = numero;
      for (const auto& c : p->nega) cap.negados[nome_comando(*m, c)] = numero;
    }
  }
  raiz.fechar();
  return cap;
}

}  // namespace vantri::config::gerador

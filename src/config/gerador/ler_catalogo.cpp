// Reading and checking the permission catalogue (see ler_catalogo.hpp).
#include "config/gerador/ler_catalogo.hpp"

#include <algorithm>
#include <set>

namespace vantri::config::gerador {

namespace {

// Accepts only non-empty text made of lowercase ASCII letters, digits and the characters listed in
// `extra`. For example, "open_url" passes with extra "_", while "Open" fails on 'O'.
bool nome_valido(std::string_view s, std::string_view extra) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || extra.find(c) != extra.npos;
  });
}

// Works on its own copy and turns every underscore into a hyphen, so "read_file" becomes
// "read-file"; this is how generated permission names are spelled.
std::string com_hifens(std::string texto) {
  std::replace(texto.begin(), texto.end(), '_', '-');
  return texto;
}

// Reads the optional "escopo" object. Each of "permitidos" and "negados" that is present is copied
// into the matching optional field, and an absent key leaves that field as nullopt. The
// permission's reader reports a non-array list at that key's path.
void ler_escopo(Objeto& permissao, Permissao& p) {
  if (!permissao.valor_opcional("escopo")) return;
  auto escopo = permissao.objeto("escopo");
  // Pairs each key with a pointer to its field, so both lists go through the same lookup and
  // check.
  for (auto [chave, destino] :
       {std::pair{"permitidos", &p.escopo_permitidos}, std::pair{"negados", &p.escopo_negados}}) {
    if (const Json* lista = escopo.valor_opcional(chave)) {
      if (!lista->is_array()) permissao.leitor().falhar(escopo.caminho(chave), "expected an array");
      *destino = *lista;
    }
  }
  escopo.fechar();
}

}  // namespace

// Failures are reported through `leitor` with a path inside the file, such as "/comandos/2". The
// key may also contain '_', '-' and ':', which lets keys like "__app-acl__" or "core:…" pass.
Manifesto ler_manifesto(Leitor& leitor, const Json& json) {
  Manifesto m;
  m.arquivo = leitor.arquivo();
  Objeto raiz(leitor, json, "");
  m.chave = raiz.texto("manifesto");
  if (!nome_valido(m.chave, "_-:")) leitor.falhar("/manifesto", "not a manifest key");
  // Kept as a list because the file's extra permissions are checked against it below.
  const auto comandos = raiz.textos("comandos");
  m.conjunto_padrao = raiz.textos_opcional("conjunto_padrao");

  // Permissions are keyed by name. A second permission with the same name is reported at `onde`
  // rather than replacing the first. For example, a command listed twice, or an extra permission
  // called "allow-x" next to command "x", is caught here.
  auto inserir = [&](Permissao p, const std::string& onde) {
    if (!m.permissoes.emplace(p.nome, p).second)
      leitor.falhar(onde, "duplicate permission \"" + p.nome + "\"");
  };
  for (std::size_t i = 0; i < comandos.size(); ++i) {
    const auto& c = comandos[i];
    const auto onde = "/comandos/" + std::to_string(i);
    if (!nome_valido(c, "_")) leitor.falhar(onde, "not a command name: \"" + c + "\"");
    // For example, command "read_file" yields "allow-read-file" permitting "read_file" and
    // "deny-read-file" denying it. The command keeps its underscores; only the permission name
    // uses hyphens.
    inserir(Permissao{.nome = "allow-" + com_hifens(c), .permite = {c}}, onde);
    inserir(Permissao{.nome = "deny-" + com_hifens(c), .nega = {c}}, onde);
  }

  if (const Json* extras = raiz.valor_opcional("permissoes")) {
    if (!extras->is_array()) leitor.falhar("/permissoes", "expected an array");
    // The loop condition re-tests is_array, so a non-array "permissoes" is never indexed, even
    // after the failure above is reported.
    for (std::size_t i = 0; extras->is_array() && i < extras->size(); ++i) {
      const auto onde = "/permissoes/" + std::to_string(i);
      Objeto o(leitor, (*extras)[i], onde);
      Permissao p;
      p.nome = o.texto("nome");
      if (!nome_valido(p.nome, "-")) leitor.falhar(onde + "/nome", "not a permission name");
      p.permite = o.textos_opcional("permite").value_or(std::vector<std::string>{});
      p.nega = o.textos_opcional("nega").value_or(std::vector<std::string>{});
      // Extra permissions may only permit or deny commands of this same manifest; naming any other
      // command is reported.
      for (const auto& c : p.permite) {
        if (std::find(comandos.begin(), comandos.end(), c) == comandos.end())
          leitor.falhar(onde, "permits \"" + c + "\", which is no command of this manifest");
      }
      for (const auto& c : p.nega) {
        if (std::find(comandos.begin(), comandos.end(), c) == comandos.end())
          leitor.falhar(onde, "denies \"" + c + "\", which is no command of this manifest");
      }
      ler_escopo(o, p);
      o.fechar();
      // Extras are inserted after the generated pairs, so a name clash with an "allow-"/"deny-"
      // permission is reported at the extra's path.
      inserir(std::move(p), onde);
    }
  }
  raiz.fechar();
  return m;
}

// Linear search that returns the first manifest with the key. The pointer points into `catalogo`,
// so it stays valid only while that vector is not changed.
const Manifesto* achar_manifesto(const std::vector<Manifesto>& catalogo, std::string_view chave) {
  const auto it = std::find_if(catalogo.begin(), catalogo.end(),
                               [&](const Manifesto& m) { return m.chave == chave; });
  return it == catalogo.end() ? nullptr : &*it;
}

// Compares every pair of manifests and stops at the first key found twice, naming both files.
std::expected<void, std::string> validar_catalogo(const std::vector<Manifesto>& catalogo) {
  for (auto a = catalogo.begin(); a != catalogo.end(); ++a) {
    for (auto b = a + 1; b != catalogo.end(); ++b) {
      if (a->chave == b->chave)
        return std::unexpected(a->arquivo + " and " + b->arquivo + ": manifest \"" + a->chave +
                               "\" is defined twice");
    }
  }
  // Only manifests with a default set are checked. Each member must be unique within its set and
  // must name something that exists.
  for (const auto& m : catalogo) {
    if (!m.conjunto_padrao) continue;
    std::set<std::string> vistos;
    for (const auto& membro : *m.conjunto_padrao) {
      if (!vistos.insert(membro).second)
        return std::unexpected(m.arquivo + ": default set names \"" + membro + "\" twice");
      // The split is at the last colon: "core:fs:allow-read" becomes manifest "core:fs" and id
      // "allow-read". A member without a colon refers to this manifest.
      const auto dois_pontos = membro.rfind(':');
      const Manifesto* alvo = &m;
      std::string id = membro;
      if (dois_pontos != std::string::npos) {
        alvo = achar_manifesto(catalogo, membro.substr(0, dois_pontos));
        id = membro.substr(dois_pontos + 1);
      }
      // A member exists if its target has a permission with that id, or if it is "default" naming
      // another manifest's set. A set naming its own manifest's "default" is rejected. An unknown
      // manifest key leaves `alvo` null, which also fails.
      const bool existe = alvo && (alvo->permissoes.contains(id) ||
                                   (id == "default" && alvo->conjunto_padrao && alvo != &m));
      if (!existe)
        return std::unexpected(m.arquivo + ": default set member \"" + membro +
                               "\" names no permission or set");
    }
  }
  return {};
}

}  // namespace vantri::config::gerador

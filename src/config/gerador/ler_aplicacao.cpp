// Reading the configuration directory (see ler_aplicacao.hpp).
#include "config/gerador/ler_aplicacao.hpp"

#include <sodium.h>

#include <fstream>
#include <sstream>

#include "config/gerador/json_estrito.hpp"
#include "config/gerador/ler_catalogo.hpp"
#include "config/gerador/resolver_capacidade.hpp"
#include "plataforma/semver/semver.hpp"

namespace vantri::config::gerador {

namespace {

namespace fs = std::filesystem;

std::expected<std::string, std::string> decodificar_base64(std::string_view texto) {
  // The buffer is as long as the input, which is enough because Base64 decodes to fewer bytes than
  // it has characters; it is then cut to the decoded length.
  std::string saida(texto.size(), '\0');
  std::size_t tamanho = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(saida.data()), saida.size(), texto.data(),
                        texto.size(), nullptr, &tamanho, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::unexpected(std::string("not standard Base64"));
  saida.resize(tamanho);
  return saida;
}

// The key is the Base64 of a minisign public-key file: a comment line, then the Base64 of
// "Ed", an 8-byte key id and the 32-byte Ed25519 key.
std::expected<void, std::string> validar_chave_publica(std::string_view chave) {
  const auto arquivo = decodificar_base64(chave);
  if (!arquivo) return std::unexpected("the update key is " + arquivo.error());
  // The outer Base64 decodes to a two-line text; getline drops each newline, so `corpo` is the
  // bare Base64 of the key line.
  std::istringstream linhas(*arquivo);
  std::string comentario, corpo;
  std::getline(linhas, comentario);
  std::getline(linhas, corpo);
  if (!comentario.starts_with("untrusted comment:"))
    return std::unexpected(std::string("the update key is not a minisign public-key file"));
  const auto chave_bruta = decodificar_base64(corpo);
  // 42 bytes is the 2-byte "Ed" tag plus the 8-byte key id plus the 32-byte key; any other size or
  // tag is refused.
  if (!chave_bruta || chave_bruta->size() != 42 || !chave_bruta->starts_with("Ed"))
    return std::unexpected(std::string("the update key holds no Ed25519 minisign key"));
  return {};
}

bool dominio_valido(std::string_view d) {
  // Lower-case letters, digits, '-' and '.', with at least one dot and no dot at either end or
  // doubled: "a.b" passes, while "localhost", "a..b" and "A.b" do not.
  if (d.empty() || d.front() == '.' || d.back() == '.' || d.find("..") != d.npos) return false;
  for (char c : d)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  return d.find('.') != d.npos;
}

void substituir(std::string& texto, std::string_view de, std::string_view para) {
  // The search resumes after the inserted text, so a replacement that itself contains `de` is not
  // replaced again.
  for (auto pos = texto.find(de); pos != std::string::npos; pos = texto.find(de, pos + para.size()))
    texto.replace(pos, de.size(), para);
}

std::expected<Json, std::string> carregar(const fs::path& caminho, const Entradas& e) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) return std::unexpected(caminho.string() + ": cannot be read");
  std::string texto{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Placeholders are substituted in the raw text before parsing, so they may stand inside any JSON
  // string; any "@DOMINIO" or "@CHAVE" left afterwards names no known placeholder and stops the
  // build.
  substituir(texto, "@DOMINIO_SERVICO@", e.dominio_servico);
  substituir(texto, "@CHAVE_PUBLICA_ATUALIZACAO@", e.chave_publica);
  if (texto.find("@DOMINIO") != std::string::npos || texto.find("@CHAVE") != std::string::npos)
    return std::unexpected(caminho.string() + ": unknown placeholder");
  auto json = ler_json_estrito(texto);
  if (!json) return std::unexpected(caminho.string() + ": " + json.error());
  return json;
}

void ler_plugins(Objeto& raiz, Aplicacao& app) {
  auto plugins = raiz.objeto("plugins");
  const Json* updater = plugins.valor_opcional("updater");
  plugins.fechar();  // a misspelt plug-in name is reported as such, before the missing one
  if (!updater) return raiz.leitor().falhar("/plugins/updater", "missing member");
  // If the updater value is not an object, this view records "expected an object" and every read
  // below yields empty values.
  Objeto u(raiz.leitor(), *updater, "/plugins/updater");
  const auto endpoints = u.textos("endpoints");
  const auto chave = u.texto("pubkey");
  u.fechar();
  // Every endpoint is checked, but the Leitor keeps only the first failure, so a later non-https
  // endpoint is reported only when nothing failed before it.
  if (endpoints.empty()) raiz.leitor().falhar("/plugins/updater/endpoints", "no endpoint");
  for (const auto& e : endpoints) {
    if (!e.starts_with("https://"))
      raiz.leitor().falhar("/plugins/updater/endpoints", "\"" + e + "\" is not https");
  }
  if (auto ok = validar_chave_publica(chave); !ok)
    raiz.leitor().falhar("/plugins/updater/pubkey", ok.error());
  // Members in this order: "endpoints", then "pubkey".
  Json ajustes = Json::object();
  ajustes["endpoints"] = endpoints;
  ajustes["pubkey"] = chave;
  app.plugins["updater"] = ajustes;
}

void ler_pacote(Objeto& raiz, Aplicacao& app, const fs::path& raiz_projeto) {
  auto pacote = raiz.objeto("pacote");
  app.icones = pacote.textos("icones");
  // Icon paths are resolved against `raiz_projeto`, the parent of the configuration directory,
  // while pasta_frontend is resolved inside the configuration directory itself.
  for (const auto& icone : app.icones) {
    if (!fs::is_regular_file(raiz_projeto / icone))
      raiz.leitor().falhar("/pacote/icones", "icon file \"" + icone + "\" does not exist");
  }
  app.versao_minima_macos = pacote.texto("versao_minima_macos");
  app.runtime_endurecido = pacote.booleano("runtime_endurecido");
  auto dmg = pacote.objeto("dmg");
  auto janela = dmg.objeto("janela");
  app.dmg_largura = janela.inteiro("largura");
  app.dmg_altura = janela.inteiro("altura");
  // Each nested view is closed after its reads and before its parent, so an unknown member inside
  // "janela" is reported before one in "dmg".
  janela.fechar();
  auto pos_app = dmg.objeto("posicao_app");
  app.dmg_app_x = pos_app.inteiro("x");
  app.dmg_app_y = pos_app.inteiro("y");
  pos_app.fechar();
  auto pos_apl = dmg.objeto("posicao_aplicacoes");
  app.dmg_aplicacoes_x = pos_apl.inteiro("x");
  app.dmg_aplicacoes_y = pos_apl.inteiro("y");
  pos_apl.fechar();
  dmg.fechar();
  pacote.fechar();
}

}  // namespace

std::expected<Aplicacao, std::string> ler_aplicacao(const Entradas& e) {
  // The domain is checked before any file is opened, because carregar pastes it into every file's
  // text.
  if (!dominio_valido(e.dominio_servico))
    return std::unexpected("VANTRI_DOMINIO_SERVICO \"" + e.dominio_servico +
                           "\" is not a lower-case ASCII domain");
  // libsodium is started before the Base64 decoding used by the update-key check.
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium failed to start"));
  const auto caminho_app = e.diretorio / "aplicacao.json";
  const auto json = carregar(caminho_app, e);
  if (!json) return std::unexpected(json.error());

  Aplicacao app;
  Leitor leitor(caminho_app.string());
  Objeto raiz(leitor, *json, "");
  app.nome_produto = raiz.texto("nome_produto");
  app.versao = raiz.texto("versao");
  if (auto v = plataforma::semver::Version::parse(app.versao); !v)
    leitor.falhar("/versao", v.error());
  app.identificador = raiz.texto("identificador");
  app.pasta_frontend = raiz.texto("pasta_frontend");
  // The front-end folder is relative to the configuration directory and must hold an index.html.
  if (!fs::is_regular_file(e.diretorio / app.pasta_frontend / "index.html"))
    leitor.falhar("/pasta_frontend", "no index.html in \"" + app.pasta_frontend + "\"");
  ler_pacote(raiz, app, e.diretorio.parent_path());
  ler_plugins(raiz, app);
  auto info = raiz.objeto("pacote_info");
  app.autores = info.texto("autores");
  app.descricao = info.texto("descricao");
  app.nome_pacote = info.texto("nome_pacote");
  info.fechar();
  const auto arquivos_catalogo = raiz.textos("catalogo");
  const auto arquivo_capacidade = raiz.texto("capacidade");
  raiz.fechar();
  // All of aplicacao.json is read and closed before its first failure is returned, so the message
  // may come from any member; the other files are read only when this one has no fault.
  if (leitor.falhou()) return std::unexpected(leitor.erro());

  // Each catalogue file gets its own Leitor, and the first file with a fault ends the run, so its
  // message names that file.
  for (const auto& nome : arquivos_catalogo) {
    const auto caminho = e.diretorio / nome;
    const auto manifesto_json = carregar(caminho, e);
    if (!manifesto_json) return std::unexpected(manifesto_json.error());
    Leitor l(caminho.string());
    app.catalogo.push_back(ler_manifesto(l, *manifesto_json));
    if (l.falhou()) return std::unexpected(l.erro());
  }
  if (auto ok = validar_catalogo(app.catalogo); !ok) return std::unexpected(ok.error());
  // Every plug-in with settings, here only "updater", must also appear in the catalogue.
  for (const auto& [plugin, _] : app.plugins) {
    if (!achar_manifesto(app.catalogo, plugin))
      return std::unexpected(caminho_app.string() + ": settings for \"" + plugin +
                             "\", which is no plug-in of the catalogue");
  }

  // The capability file is read last because resolver_capacidade checks it against the finished
  // catalogue.
  const auto caminho_cap = e.diretorio / arquivo_capacidade;
  const auto cap_json = carregar(caminho_cap, e);
  if (!cap_json) return std::unexpected(cap_json.error());
  Leitor l(caminho_cap.string());
  app.capacidade = resolver_capacidade(l, *cap_json, app.catalogo);
  if (l.falhou()) return std::unexpected(l.erro());
  return app;
}

}  // namespace vantri::config::gerador

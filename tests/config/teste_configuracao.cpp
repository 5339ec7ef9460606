// The configuration record as the program builds it: identity, update settings, the permission
// catalogue and the command table the shell's gate reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configuracao.hpp"
#include "config/dominios.hpp"

namespace {

using namespace vantri;
using plataforma::semver::Version;
using plataforma::shell::ConfiguracaoApp;
using plataforma::shell::ConteudoLocal;
using plataforma::shell::PadraoRemoto;

// Builds the record from the embedded resources on the first call and hands every test the same
// static instance. value() throws std::bad_expected_access if building fails, so a broken
// configuration fails whichever test asks first.
const ConfiguracaoApp& registro() {
  static const ConfiguracaoApp c =
      config::montar_configuracao_app(config::recursos_embutidos()).value();
  return c;
}

// The service domain as a std::string, so tests can concatenate it into URLs and patterns instead
// of spelling the domain out.
const std::string DOMINIO(config::DOMINIO_SERVICO);

// Builds the {"url": pattern} object that scope lists hold, so expected lists compare as Json
// values element by element.
Json url(const char* padrao) { return Json::object({{"url", padrao}}); }

TEST(Configuracao, IdentityAndPackage) {
  const auto& c = registro();
  EXPECT_EQ(c.nome_produto, "Vantri");
  EXPECT_EQ(c.versao, "0.3.0");
  EXPECT_EQ(c.identificador, "ai.vantri.desktop");
  EXPECT_EQ(c.info_pacote.nome, "Vantri");
  EXPECT_EQ(c.info_pacote.autores, "");
  EXPECT_EQ(c.info_pacote.nome_pacote, "vantri-desktop");
  // "—" is the three-byte em dash: the prefix is 41 bytes.
  const std::string prefixo = "Vantri para macOS \xE2\x80\x94 embrulho nativo de ";
  // Checks the prefix length first, so a change in how the dash is encoded fails here with a clear
  // count rather than as a long string mismatch on the next line.
  ASSERT_EQ(prefixo.size(), 41u);
  EXPECT_EQ(c.info_pacote.descricao, prefixo + DOMINIO);
}

TEST(Configuracao, RunningVersionIsExactlyZeroThreeZero) {
  const auto& v = registro().info_pacote.versao;
  EXPECT_EQ(v.major, 0u);
  EXPECT_EQ(v.minor, 3u);
  EXPECT_EQ(v.patch, 0u);
  EXPECT_TRUE(v.pre_release.empty());
  EXPECT_TRUE(v.build.empty());
  // The update check takes only a strictly greater release.
  EXPECT_FALSE(*Version::parse("0.3.0") > v);
  // Under semver a pre-release of the same core version ranks below the release, so 0.3.0-rc.9 is
  // never offered as an update to 0.3.0.
  EXPECT_FALSE(*Version::parse("0.3.0-rc.9") > v);
  EXPECT_TRUE(*Version::parse("0.3.1") > v);
}

TEST(Configuracao, ShellSettingsKeepTheirDefaults) {
  const auto& c = registro();
  EXPECT_TRUE(c.ajustes_app.janelas.empty()) << "the setup hook opens the only window";
  EXPECT_TRUE(c.ajustes_app.capacidades.empty());
  EXPECT_FALSE(c.ajustes_app.politica_seguranca_conteudo.has_value());
  EXPECT_FALSE(c.ajustes_app.protocolo_recursos);
  EXPECT_EQ(c.pasta_frontend.size(), 6u);
  EXPECT_EQ(
      c.ajustes_pacote.icones,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.png"}));
  EXPECT_EQ(c.ajustes_pacote.versao_minima_macos, "10.13");
  EXPECT_TRUE(c.ajustes_pacote.runtime_endurecido);
  const auto& dmg = c.ajustes_pacote.dmg;
  // Compares the six dmg layout numbers as one tuple, so a failure prints all of them together.
  // Width and height are unsigned; the icon positions are signed ints.
  EXPECT_EQ(std::tuple(dmg.janela_largura, dmg.janela_altura, dmg.app_x, dmg.app_y,
                       dmg.aplicacoes_x, dmg.aplicacoes_y),
            std::tuple(660u, 400u, 180, 170, 480, 170));
}

TEST(Configuracao, UpdaterSettingsHoldOnlyEndpointsThenPubkey) {
  const auto& plugins = registro().ajustes_plugins;
  ASSERT_EQ(plugins.size(), 1u);
  EXPECT_FALSE(plugins.contains("opener"));
  const auto& u = plugins.at("updater");
  std::vector<std::string> membros;
  // Collects the keys in the order the Json object yields them, so the comparison checks both
  // which members exist and their order.
  for (const auto& [chave, _] : u.items()) membros.push_back(chave);
  EXPECT_EQ(membros, (std::vector<std::string>{"endpoints", "pubkey"}));
  // Only the domain is substituted; the {{target}}, {{arch}} and {{current_version}} placeholders
  // stay literal in the endpoint.
  EXPECT_EQ(u.at("endpoints"),
            Json::array({"https://" + DOMINIO +
                         "/desktop/atualizacao/{{target}}/{{arch}}/{{current_version}}"}));
  // Only the length of the key text is checked, 152 characters, not its content.
  EXPECT_EQ(u.at("pubkey").get<std::string>().size(), 152u);
}

// Manifests in the order they are built, with their permission counts.
const std::vector<std::pair<std::string, std::size_t>> MANIFESTOS = {
    {"__app-acl__", 8}, {"core", 0},          {"core:app", 32},     {"core:event", 8},
    {"core:image", 10}, {"core:menu", 44},    {"core:path", 16},    {"core:resources", 2},
    {"core:tray", 24},  {"core:webview", 36}, {"core:window", 158}, {"opener", 7},
    {"updater", 8}};

// Walks the expected list rather than the catalogue, so a missing manifest is named in the
// failure. The size check before it catches any extra manifest.
TEST(Catalogo, ThirteenManifestsAndTheirPermissionCounts) {
  const auto& catalogo = registro().catalogo_permissoes;
  ASSERT_EQ(catalogo.size(), MANIFESTOS.size());
  std::size_t total = 0;
  for (const auto& [chave, quantas] : MANIFESTOS) {
    ASSERT_TRUE(catalogo.contains(chave)) << chave;
    const auto& m = catalogo.at(chave);
    EXPECT_EQ(m.permissoes.size(), quantas) << chave;
    EXPECT_TRUE(m.conjuntos.empty()) << chave;
    EXPECT_FALSE(m.esquema_escopo_global.has_value()) << chave;
    total += m.permissoes.size();
  }
  // Running sum of the counts above: 8+0+32+8+10+44+16+2+24+36+158+7+8 = 353.
  EXPECT_EQ(total, 353u);
}

// Command permissions must follow one naming rule: the prefix plus the single command, with
// underscores turned into hyphens. For example, open_url gives allow-open-url, and its twin
// deny-open-url must exist in the same manifest.
TEST(Catalogo, EveryPermissionIsAllowOrDenyOfOneCommandWithItsTwin) {
  for (const auto& [chave, m] : registro().catalogo_permissoes) {
    for (const auto& [nome, p] : m.permissoes) {
      EXPECT_EQ(p.nome_permissao, nome);
      // Skipped because it carries a scope and no command list; OpenerDefaultUrlsScope checks it.
      if (nome == "allow-default-urls") continue;
      const bool allow = nome.starts_with("allow-");
      const auto& comandos = allow ? p.permite : p.nega;
      ASSERT_EQ(comandos.size(), 1u) << chave << " " << nome;
      EXPECT_TRUE((allow ? p.nega : p.permite).empty()) << chave << " " << nome;
      std::string hifens = comandos[0];
      std::replace(hifens.begin(), hifens.end(), '_', '-');
      EXPECT_EQ(nome, (allow ? "allow-" : "deny-") + hifens);
      const auto gemea = (allow ? "deny-" : "allow-") + hifens;
      EXPECT_TRUE(m.permissoes.contains(gemea)) << chave << " " << nome;
      // A command permission must carry no scope lists and none of the other optional values.
      EXPECT_FALSE(p.escopo.permitidos || p.escopo.negados || p.texto || p.codigos || p.numero)
          << chave << " " << nome;
    }
  }
}

TEST(Catalogo, DefaultSetsNameExistingPermissionsOrSets) {
  const auto& catalogo = registro().catalogo_permissoes;
  EXPECT_FALSE(catalogo.at("__app-acl__").conjunto_padrao.has_value());
  const auto& core = catalogo.at("core").conjunto_padrao;
  ASSERT_TRUE(core);
  EXPECT_EQ(core->membros,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  for (const auto& membro : core->membros) {
    // rfind(':') drops the last segment, so "core:path:default" gives "core:path". That manifest
    // must exist, since at() throws otherwise, and it must have its own default set.
    const auto modulo = membro.substr(0, membro.rfind(':'));
    EXPECT_TRUE(catalogo.at(modulo).conjunto_padrao) << membro;
  }
  for (const auto& [chave, m] : catalogo) {
    if (chave == "__app-acl__") continue;
    ASSERT_TRUE(m.conjunto_padrao) << chave;
    EXPECT_EQ(m.conjunto_padrao->nome_conjunto, "default");
    EXPECT_EQ(m.conjunto_padrao->descricao_conjunto, "");
    // core's members are qualified references into other manifests and were checked above, so the
    // plain-name rule below does not apply to them.
    if (chave == "core") continue;
    for (const auto& membro : m.conjunto_padrao->membros) {
      EXPECT_TRUE(m.permissoes.contains(membro) && membro.starts_with("allow-"))
          << chave << " " << membro;
    }
  }
  // Stored order, not sorted.
  EXPECT_EQ(catalogo.at("opener").conjunto_padrao->membros,
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                      "allow-default-urls"}));
  EXPECT_EQ(catalogo.at("updater").conjunto_padrao->membros,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  EXPECT_EQ(catalogo.at("core:app").conjunto_padrao->membros.size(), 8u);
  EXPECT_EQ(catalogo.at("core:window").conjunto_padrao->membros.size(), 28u);
}

TEST(Catalogo, OpenerDefaultUrlsScope) {
  const auto& p = registro().catalogo_permissoes.at("opener").permissoes.at("allow-default-urls");
  EXPECT_TRUE(p.permite.empty());
  EXPECT_TRUE(p.nega.empty());
  ASSERT_TRUE(p.escopo.permitidos);
  EXPECT_EQ(*p.escopo.permitidos,
            (std::vector<Json>{url("mailto:*"), url("tel:*"), url("http://*"), url("https://*")}));
  EXPECT_FALSE(p.escopo.negados);
}

TEST(TabelaComandos, FiveCommandsEachReachableFiveWaysFromMainOnly) {
  const auto& t = registro().tabela_comandos;
  std::vector<std::string> nomes;
  // The expected names are in byte order, so the comparison also checks the order in which the
  // table yields them.
  for (const auto& [nome, _] : t.comandos_admitidos) nomes.push_back(nome);
  EXPECT_EQ(nomes, (std::vector<std::string>{"cofre_bio_apagar", "cofre_bio_avaliar",
                                             "cofre_bio_disponivel", "cofre_bio_registrar",
                                             "plugin:opener|open_url"}));
  const std::vector<std::string> padroes = {"https://" + DOMINIO, "https://" + DOMINIO + "/*",
                                            "https://*." + DOMINIO, "https://*." + DOMINIO + "/*"};
  // Each command has five accesses: local content first, then the four remote patterns in padroes
  // order (bare domain, domain with any path, any subdomain, any subdomain with any path).
  for (const auto& [nome, acessos] : t.comandos_admitidos) {
    ASSERT_EQ(acessos.size(), 5u) << nome;
    EXPECT_TRUE(std::holds_alternative<ConteudoLocal>(acessos[0].contexto)) << nome;
    for (std::size_t i = 1; i < 5; ++i) {
      ASSERT_TRUE(std::holds_alternative<PadraoRemoto>(acessos[i].contexto)) << nome;
      EXPECT_EQ(std::get<PadraoRemoto>(acessos[i].contexto).texto, padroes[i - 1]) << nome;
    }
    for (const auto& a : acessos) {
      ASSERT_EQ(a.janelas.size(), 1u);
      EXPECT_TRUE(a.janelas[0].matches("main"));
      // The window pattern matches only the exact text "main". A different case, a longer or
      // shorter name, and the empty string are all refused.
      for (const char* outra : {"Main", "main2", "mai", "", "other"})
        EXPECT_FALSE(a.janelas[0].matches(outra)) << outra;
      EXPECT_TRUE(a.webviews.empty());
      // Only the opener command points at command scope 1; the biometric commands carry no scope.
      const auto esperado =
          nome == "plugin:opener|open_url" ? std::optional<std::uint64_t>(1) : std::nullopt;
      EXPECT_EQ(a.escopo, esperado) << nome;
    }
  }
  EXPECT_TRUE(t.comandos_negados.empty());
  EXPECT_TRUE(t.escopos_globais.empty());
  ASSERT_EQ(t.escopos_comando.size(), 1u);
  // The single command scope is keyed by 1, the id referenced by the opener accesses above.
  const auto& escopo = t.escopos_comando.at(1);
  EXPECT_EQ(escopo.permitidos,
            (std::vector<Json>{url("https://*"), url("http://*"), url("mailto:*"), url("tel:*")}));
  EXPECT_TRUE(escopo.negados.empty());
}

}  // namespace

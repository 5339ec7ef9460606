// The capability's page patterns, compiled as the record holds them: which page URLs may call
// the admitted commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuracao.hpp"
#include "config/dominios.hpp"
#include "config/padroes.hpp"

namespace {

using namespace vantri;
using plataforma::shell::PadraoRemoto;
using plataforma::url::Url;

const std::string D(config::DOMINIO_SERVICO);
const std::string V(config::DOMINIO_VERIFICACAO);

// True when one of the remote patterns of `comando` matches `endereco`.
bool admitido(const std::string& endereco, const std::string& comando = "cofre_bio_avaliar") {
  // Built once for all calls; at() below throws for a command name that is not admitted.
  static const auto c = config::montar_configuracao_app(config::recursos_embutidos()).value();
  const auto url = Url::parse(endereco);
  EXPECT_TRUE(url.has_value()) << endereco;
  if (!url) return false;
  for (const auto& acesso : c.tabela_comandos.comandos_admitidos.at(comando)) {
    // Only remote patterns are tried; the local-content access is skipped.
    const auto* remoto = std::get_if<PadraoRemoto>(&acesso.contexto);
    if (remoto && remoto->padrao.test(*url)) return true;
  }
  return false;
}

TEST(PadroesCapacidade, ServicePagesOverHttpsAtAnyDepth) {
  for (const auto& endereco :
       {"https://" + D + "/app?src=desktop", "https://" + D, "https://" + D + "/",
        "https://" + D + "/conta/perfil?aba=1#topo", "https://app." + D + "/",
        "https://a.b.c." + D + "/x/y?z#w", "https://WWW." + D + "/", "https://" + D + "/?",
        "https://" + D + "/#"}) {
    // The WWW case passes because URL parsing lowercases the host before the pattern is tested.
    EXPECT_TRUE(admitido(endereco)) << endereco;
    EXPECT_TRUE(admitido(endereco, "plugin:opener|open_url")) << endereco;
  }
}

TEST(PadroesCapacidade, RefusesEveryOtherPage) {
  for (const auto& endereco :
       {"http://" + D + "/app?src=desktop", "http://app." + D + "/", "wss://" + D + "/",
        "https://" + V + "/", "https://app." + V + "/verificar", "https://evil" + D + "/",
        "https://" + D + ".evil.com/", "https://" + D + "x/", "https://x" + D + "/",
        "https://evil.com/" + D, "https://evil.com/?u=https://" + D, "https://evil.com#." + D}) {
    // Refused: plain http or wss, the verification domain, hosts that merely start or end with the
    // domain text, and the domain appearing only in the path, query or fragment.
    EXPECT_FALSE(admitido(endereco)) << endereco;
  }
}

TEST(PadroesCapacidade, PatternsAreWidenedToEveryPathQueryAndFragment) {
  for (const auto& texto :
       {"https://" + D, "https://" + D + "/*", "https://*." + D, "https://*." + D + "/*"}) {
    const auto padrao = config::compilar_padrao_remoto(texto);
    ASSERT_TRUE(padrao.has_value()) << texto << ": " << padrao.error();
    EXPECT_EQ(padrao->protocol(), "https") << texto;
    // A path left out (or "/") becomes "*"; "/*" already covers every path of an https URL.
    EXPECT_EQ(padrao->pathname(), texto.ends_with("/*") ? "/*" : "*") << texto;
    EXPECT_EQ(padrao->search(), "*") << texto;
    EXPECT_EQ(padrao->hash(), "*") << texto;
    // For subdomain patterns the test host adds two labels, a.b., to show that any depth matches.
    const auto host = texto.find("*.") == std::string::npos ? D : "a.b." + D;
    EXPECT_TRUE(padrao->test(*Url::parse("https://" + host + "/app?src=desktop#x"))) << texto;
  }
  // A pattern that names a path keeps it.
  const auto estreito = config::compilar_padrao_remoto("https://" + D + "/app");
  ASSERT_TRUE(estreito.has_value());
  EXPECT_EQ(estreito->pathname(), "/app");
  EXPECT_TRUE(estreito->test(*Url::parse("https://" + D + "/app?src=desktop#x")));
  // A named path is matched exactly, so /app/sub does not match the pattern /app.
  EXPECT_FALSE(estreito->test(*Url::parse("https://" + D + "/app/sub")));
}

}  // namespace

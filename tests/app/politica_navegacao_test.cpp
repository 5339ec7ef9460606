// Which addresses the main window keeps, and what it hands to the system's default handler.
#include "app/politica_navegacao.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "app/nucleo_teste.hpp"
#include "config/dominios.hpp"

namespace vantri::app {
namespace {

using plataforma::url::Url;

const std::string S(config::DOMINIO_SERVICO);
const std::string V(config::DOMINIO_VERIFICACAO);

std::string maiusculas(std::string texto) {
  std::ranges::transform(texto, texto.begin(), [](unsigned char c) { return std::toupper(c); });
  return texto;
}

struct Caso {
  std::string url;
  bool fica;                  // the webview navigates
  std::string entregue = {};  // what the system is asked to open ("" when nothing)
};

void PrintTo(const Caso& caso, std::ostream* saida) { *saida << caso.url; }

class PoliticaNavegacao : public testing::TestWithParam<Caso> {};

TEST_P(PoliticaNavegacao, DecideEEntregaAoSistema) {
  const auto& caso = GetParam();
  auto url = Url::parse(caso.url);
  ASSERT_TRUE(url) << caso.url;
  teste::AppTeste t;

  EXPECT_EQ(politica_navegacao(t.app, *url), caso.fica) << caso.url;

  if (caso.entregue.empty()) {
    EXPECT_TRUE(t.sistema().uris_abertas.empty()) << caso.url;
  } else {
    ASSERT_EQ(t.sistema().uris_abertas.size(), 1u) << caso.url;
    EXPECT_EQ(t.sistema().uris_abertas[0], caso.entregue);
    EXPECT_EQ(t.sistema().aplicativos[0], std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PoliticaNavegacao,
    testing::Values(
        // The two domains and their subdomains at any depth, whatever the scheme and port.
        Caso{"https://" + S + "/app?src=desktop", true}, Caso{"http://" + S, true},
        Caso{"https://" + S + ":8443/x#y", true}, Caso{"wss://" + S + "/socket", true},
        Caso{"https://www." + S + "/", true}, Caso{"https://a.b.c." + S + "/", true},
        Caso{"https://" + V + "/check", true}, Caso{"https://api." + V, true},
        // Special hosts are lowered (and put in ASCII) before the comparison.
        Caso{"HTTPS://WWW." + maiusculas(S) + "/", true}, Caso{"https://BÜCHER." + S + "/", true},
        // User information is not the host.
        Caso{"https://user:pw@" + S + "/", true},
        Caso{"https://" + S + "@evil.com/", false, "https://" + S + "@evil.com/"},
        // Hosts that only look like the domains.
        Caso{"https://x" + S + "/", false, "https://x" + S + "/"},
        Caso{"https://" + S + "./", false, "https://" + S + "./"},
        Caso{"https://" + S + ".evil.com/", false, "https://" + S + ".evil.com/"},
        Caso{"https://EVIL.com/?volta=https://" + S, false, "https://evil.com/?volta=https://" + S},
        Caso{"https://1.2.3.4/", false, "https://1.2.3.4/"},
        Caso{"http://[::1]:8080/", false, "http://[::1]:8080/"},
        // A non-special scheme keeps its host's case.
        Caso{"foo://" + S + "/", true},
        Caso{"foo://" + maiusculas(S) + "/", false, "foo://" + maiusculas(S) + "/"},
        // No host at all: the webview keeps it and the system is never asked.
        Caso{"about:blank", true}, Caso{"data:text/html,<p>oi</p>", true},
        Caso{"blob:https://evil.com/0f1e", true}, Caso{"mailto:alguem@evil.com", true},
        Caso{"tel:+5511999999999", true}, Caso{"javascript:alert(1)", true},
        // Local files are refused and never handed to the desktop's handlers.
        Caso{"file:///etc/passwd", false}, Caso{"file://servidor/partilha/x.sh", false}));

TEST(PoliticaNavegacaoSemOpener, RecusaSemEntregar) {
  auto nucleo = std::make_shared<teste::NucleoTeste>(false);
  plataforma::shell::ControleApp app(nucleo);
  EXPECT_FALSE(politica_navegacao(app, *Url::parse("https://evil.com/")));
  EXPECT_TRUE(nucleo->sistema->uris_abertas.empty());
}

TEST(PoliticaNavegacaoFalhaDoSistema, RecusaEmSilencio) {
  teste::AppTeste t;
  t.sistema().resultado_abrir = std::unexpected(std::string("no handler"));
  EXPECT_FALSE(politica_navegacao(t.app, *Url::parse("https://evil.com/")));
  EXPECT_EQ(t.sistema().uris_abertas.size(), 1u);
}

}  // namespace
}  // namespace vantri::app

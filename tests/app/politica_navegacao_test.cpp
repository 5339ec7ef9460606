// Which addresses the main window keeps, and what it hands to the system's default handler: by
// host, by scheme, by who asked (the top document, another frame, a person) and how often.
#include "app/politica_navegacao.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "app/nucleo_teste.hpp"
#include "config/dominios.hpp"

namespace vantri::app {
namespace {

using plataforma::shell::OrigemNavegacao;
using plataforma::url::Url;
using Instante = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;

constexpr OrigemNavegacao PRINCIPAL{.quadro_principal = true, .gesto = false};
constexpr OrigemNavegacao QUADRO{.quadro_principal = false, .gesto = false};
constexpr OrigemNavegacao PESSOA_NO_QUADRO{.quadro_principal = false, .gesto = true};
constexpr OrigemNavegacao PESSOA_NO_PRINCIPAL{.quadro_principal = true, .gesto = true};

// A window's limit over a clock the test moves by hand.
struct RelogioTeste {
  Instante agora{};
  LimiteEntregas limite{[this] { return agora; }};
};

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
  LimiteEntregas limite;

  // The top document's link: what the window did before it knew who asked.
  EXPECT_EQ(politica_navegacao(t.app, limite, *url, PRINCIPAL), caso.fica) << caso.url;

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
        // A non-special scheme keeps its host's case; off the domains it is not handed over.
        Caso{"foo://" + S + "/", true}, Caso{"foo://" + maiusculas(S) + "/", false},
        // No host, in a scheme the webview shows itself: it keeps it, the system is never asked...
        Caso{"about:blank", true}, Caso{"data:text/html,<p>oi</p>", true},
        Caso{"blob:https://evil.com/0f1e", true}, Caso{"javascript:alert(1)", true},
        // ...but for a mail or phone address, which the view cannot show: the system gets it.
        Caso{"mailto:alguem@evil.com", false, "mailto:alguem@evil.com"},
        Caso{"tel:+5511999999999", false, "tel:+5511999999999"},
        Caso{"MAILTO:Alguem@Evil.com?subject=oi", false, "mailto:Alguem@Evil.com?subject=oi"},
        Caso{"mailto://evil.com/x", false, "mailto://evil.com/x"},
        // Local files are refused and never handed to the desktop's handlers.
        Caso{"file:///etc/passwd", false}, Caso{"file://servidor/partilha/x.sh", false},
        // Nor is any scheme but http, https, mailto and tel, with a host or without.
        Caso{"ssh://root@evil.com/", false}, Caso{"smb://evil.com/partilha", false},
        Caso{"steam://run/10", false}, Caso{"vantri-inventado:qualquer", false},
        Caso{"vantri://localhost/index.html", false}, Caso{"view-source:https://evil.com/", false},
        Caso{"ftp://evil.com/x", false}, Caso{"wss://evil.com/socket", false},
        Caso{"sms:+5511999999999", false}, Caso{"callto:alguem", false}));

// Who asked decides whether a refused address is handed over; the domains stay whoever asked.
struct CasoOrigem {
  std::string nome;
  std::string url;
  OrigemNavegacao origem;
  bool fica;
  bool entregue;
};

void PrintTo(const CasoOrigem& caso, std::ostream* saida) { *saida << caso.nome; }

class PoliticaPorOrigem : public testing::TestWithParam<CasoOrigem> {};

TEST_P(PoliticaPorOrigem, EntregaSoQuandoQuemPediuPode) {
  const auto& caso = GetParam();
  teste::AppTeste t;
  LimiteEntregas limite;
  EXPECT_EQ(politica_navegacao(t.app, limite, *Url::parse(caso.url), caso.origem), caso.fica);
  const std::vector<std::string> esperado =
      caso.entregue ? std::vector<std::string>{std::string(Url::parse(caso.url)->href())}
                    : std::vector<std::string>{};
  EXPECT_EQ(t.sistema().uris_abertas, esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Origens, PoliticaPorOrigem,
    testing::Values(
        CasoOrigem{"QuadroSemGestoFora", "https://evil.com/", QUADRO, false, false},
        CasoOrigem{"QuadroSemGestoCorreio", "mailto:a@evil.com", QUADRO, false, false},
        CasoOrigem{"QuadroSemGestoTelefone", "tel:+55", QUADRO, false, false},
        CasoOrigem{"QuadroSemGestoSsh", "ssh://evil.com/", QUADRO, false, false},
        CasoOrigem{"QuadroComGestoFora", "https://evil.com/", PESSOA_NO_QUADRO, false, true},
        CasoOrigem{"QuadroComGestoCorreio", "mailto:a@evil.com", PESSOA_NO_QUADRO, false, true},
        CasoOrigem{"QuadroComGestoSmb", "smb://evil.com/p", PESSOA_NO_QUADRO, false, false},
        CasoOrigem{"QuadroComGestoArquivo", "file:///etc/passwd", PESSOA_NO_QUADRO, false, false},
        CasoOrigem{"PrincipalComGestoFora", "http://evil.com/", PESSOA_NO_PRINCIPAL, false, true},
        CasoOrigem{"PrincipalComGestoInventado", "x-y:z", PESSOA_NO_PRINCIPAL, false, false},
        CasoOrigem{"QuadroNoServico", "https://www." + S + "/x", QUADRO, true, false},
        CasoOrigem{"QuadroNoProvedor", "https://" + V + "/x", QUADRO, true, false},
        CasoOrigem{"QuadroSemHost", "about:blank", QUADRO, true, false},
        CasoOrigem{"QuadroDados", "data:text/html,x", PESSOA_NO_QUADRO, true, false}),
    [](const testing::TestParamInfo<CasoOrigem>& info) { return info.param.nome; });

// Without a person's gesture a window hands over at most one address a second; the rest of a
// burst is dropped (not queued), and a person's hand-offs are neither limited nor counted.
TEST(PoliticaNavegacaoLimite, UmaEntregaPorSegundoSemGesto) {
  struct Passo {
    int ms;  // the clock, from the start
    std::string url;
    OrigemNavegacao origem;
    bool entregue;
  };
  const std::vector<Passo> passos = {
      {0, "https://a.example/1", PRINCIPAL, true},
      {1, "https://a.example/2", PRINCIPAL, false},
      {2, "mailto:a@b.example", PRINCIPAL, false},
      {3, "https://a.example/3", PESSOA_NO_PRINCIPAL, true},
      {4, "https://a.example/4", PESSOA_NO_QUADRO, true},
      {5, "https://a.example/5", PESSOA_NO_QUADRO, true},
      {999, "https://a.example/6", PRINCIPAL, false},
      {1000, "tel:+55", PRINCIPAL, true},
      {1001, "https://a.example/7", PRINCIPAL, false},
      // Refused attempts do not push the next slot back.
      {1500, "https://a.example/8", PRINCIPAL, false},
      {2000, "https://a.example/9", PRINCIPAL, true},
      // A frame's attempt without a gesture spends nothing.
      {3000, "https://a.example/10", QUADRO, false},
      {3000, "https://a.example/11", PRINCIPAL, true},
  };
  teste::AppTeste t;
  RelogioTeste relogio;
  std::vector<std::string> esperado;
  for (const auto& passo : passos) {
    relogio.agora = Instante{} + milliseconds(passo.ms);
    EXPECT_FALSE(politica_navegacao(t.app, relogio.limite, *Url::parse(passo.url), passo.origem))
        << passo.url;
    if (passo.entregue) esperado.push_back(passo.url);
    EXPECT_EQ(t.sistema().uris_abertas, esperado) << "at " << passo.ms << " ms: " << passo.url;
  }
}

// Each window has its own limit: one window's burst does not silence another.
TEST(PoliticaNavegacaoLimite, PorJanela) {
  teste::AppTeste t;
  RelogioTeste primeira, segunda;
  const auto url = *Url::parse("https://a.example/");
  EXPECT_FALSE(politica_navegacao(t.app, primeira.limite, url, PRINCIPAL));
  EXPECT_FALSE(politica_navegacao(t.app, primeira.limite, url, PRINCIPAL));
  EXPECT_FALSE(politica_navegacao(t.app, segunda.limite, url, PRINCIPAL));
  EXPECT_EQ(t.sistema().uris_abertas.size(), 2u);
}

TEST(PoliticaNavegacaoSemOpener, RecusaSemEntregar) {
  auto nucleo = std::make_shared<teste::NucleoTeste>(false);
  plataforma::shell::ControleApp app(nucleo);
  LimiteEntregas limite;
  EXPECT_FALSE(politica_navegacao(app, limite, *Url::parse("https://evil.com/"), PRINCIPAL));
  EXPECT_TRUE(nucleo->sistema->uris_abertas.empty());
}

TEST(PoliticaNavegacaoFalhaDoSistema, RecusaEmSilencio) {
  teste::AppTeste t;
  t.sistema().resultado_abrir = std::unexpected(std::string("no handler"));
  LimiteEntregas limite;
  EXPECT_FALSE(politica_navegacao(t.app, limite, *Url::parse("https://evil.com/"), PRINCIPAL));
  EXPECT_EQ(t.sistema().uris_abertas.size(), 1u);
}

}  // namespace
}  // namespace vantri::app

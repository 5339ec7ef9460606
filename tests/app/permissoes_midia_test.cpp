// Which camera and microphone requests the program asks the user about, and how earlier answers
// decide later requests.
#include "app/permissoes_midia.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/dominios.hpp"

namespace vantri::app {
namespace {

namespace shell = plataforma::shell;
using plataforma::url::Url;
using shell::VereditoMidia;

const std::string S(config::DOMINIO_SERVICO);
const std::string V(config::DOMINIO_VERIFICACAO);

constexpr shell::DispositivosMidia CAMERA{true, false};
constexpr shell::DispositivosMidia MICROFONE{false, true};
constexpr shell::DispositivosMidia AMBOS{true, true};
constexpr shell::DispositivosMidia NENHUM{false, false};

shell::PedidoMidia pedido(const std::string& url, shell::DispositivosMidia dispositivos,
                          bool tela = false) {
  auto pagina = Url::parse(url);
  EXPECT_TRUE(pagina) << url;
  return {*pagina, dispositivos, tela};
}

struct CasoOrigem {
  std::string pagina;
  shell::DispositivosMidia dispositivos;
  bool perguntado;
};

void PrintTo(const CasoOrigem& caso, std::ostream* saida) { *saida << caso.pagina; }

class OrigemMidia : public testing::TestWithParam<CasoOrigem> {};

// Nothing answered yet: the two domains' secure pages are asked about, everything else refused.
TEST_P(OrigemMidia, PerguntaSoAsPaginasSegurasDosDoisDominios) {
  const auto& caso = GetParam();
  PermissoesMidia permissoes;
  const auto decisao = permissoes.decidir(pedido(caso.pagina, caso.dispositivos));
  if (caso.perguntado) {
    EXPECT_EQ(decisao, (shell::DecisaoMidia{VereditoMidia::perguntar, caso.dispositivos}));
  } else {
    EXPECT_EQ(decisao.veredito, VereditoMidia::negar);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paginas, OrigemMidia,
    testing::Values(CasoOrigem{"https://" + S + "/app?src=desktop", CAMERA, true},
                    CasoOrigem{"https://www." + S + "/", MICROFONE, true},
                    CasoOrigem{"https://a.b." + S + ":8443/x", AMBOS, true},
                    CasoOrigem{"https://" + V + "/verificar", CAMERA, true},
                    CasoOrigem{"https://id." + V + "/", AMBOS, true},
                    // Not secure, not a host of the program, or no host at all.
                    CasoOrigem{"http://" + S + "/", CAMERA, false},
                    CasoOrigem{"http://id." + V + "/", AMBOS, false},
                    CasoOrigem{"wss://" + S + "/", CAMERA, false},
                    CasoOrigem{"https://outro.example/", CAMERA, false},
                    CasoOrigem{"https://" + S + ".example/", CAMERA, false},
                    CasoOrigem{"https://x" + S + "/", CAMERA, false},
                    CasoOrigem{"https://" + V + "." + S + "evil.com/", CAMERA, false},
                    CasoOrigem{"vantri://localhost/index.html", CAMERA, false},
                    CasoOrigem{"data:text/html,<p>oi</p>", CAMERA, false},
                    CasoOrigem{"blob:https://" + S + "/6c0e0b5c-1d3b-4a5e-9b7e-0d2f3c4b5a69",
                               CAMERA, false},
                    CasoOrigem{"file:///home/u/pagina.html", MICROFONE, false},
                    CasoOrigem{"about:blank", CAMERA, false},
                    // A request for no camera and no microphone is nothing to ask about.
                    CasoOrigem{"https://" + S + "/", NENHUM, false}));

TEST(PermissoesMidia, CapturaDeTelaNuncaEPerguntada) {
  PermissoesMidia permissoes;
  EXPECT_EQ(permissoes.decidir(pedido("https://" + S + "/", CAMERA, true)).veredito,
            VereditoMidia::negar);
}

// One step: an answer given (if any) to what the step before asked, then a request and what the
// program decides.
struct Passo {
  std::string pagina;
  shell::DispositivosMidia dispositivos;
  shell::DecisaoMidia esperado;
  std::optional<bool> resposta = std::nullopt;  // the user's answer to this step's question
};

struct CasoHistoria {
  std::string nome;
  std::vector<Passo> passos;
};

void PrintTo(const CasoHistoria& caso, std::ostream* saida) { *saida << caso.nome; }

class HistoriaMidia : public testing::TestWithParam<CasoHistoria> {};

TEST_P(HistoriaMidia, RespostasValemPorHostEDispositivo) {
  PermissoesMidia permissoes;
  int i = 0;
  for (const auto& passo : GetParam().passos) {
    const auto p = pedido(passo.pagina, passo.dispositivos);
    const auto decisao = permissoes.decidir(p);
    EXPECT_EQ(decisao, passo.esperado) << "step " << i << ": " << passo.pagina;
    if (passo.resposta) permissoes.lembrar(p, decisao.perguntar, *passo.resposta);
    ++i;
  }
}

const shell::DecisaoMidia PERMITIR{VereditoMidia::permitir, {}};
const shell::DecisaoMidia NEGAR{VereditoMidia::negar, {}};
shell::DecisaoMidia perguntar(shell::DispositivosMidia d) { return {VereditoMidia::perguntar, d}; }

INSTANTIATE_TEST_SUITE_P(
    Respostas, HistoriaMidia,
    testing::Values(CasoHistoria{"permitida_vale_ate_o_fim",
                                 {{"https://" + S + "/a", CAMERA, perguntar(CAMERA), true},
                                  {"https://" + S + "/outra", CAMERA, PERMITIR},
                                  {"https://" + S + "/a", CAMERA, PERMITIR}}},
                    CasoHistoria{"negada_vale_ate_o_fim",
                                 {{"https://" + S + "/", MICROFONE, perguntar(MICROFONE), false},
                                  {"https://" + S + "/", MICROFONE, NEGAR},
                                  // A refused device refuses, unasked, any request that wants it.
                                  {"https://" + S + "/", AMBOS, NEGAR},
                                  {"https://" + S + "/", CAMERA, perguntar(CAMERA), true},
                                  {"https://" + S + "/", AMBOS, NEGAR},
                                  {"https://" + S + "/", CAMERA, PERMITIR}}},
                    CasoHistoria{"so_o_dispositivo_que_falta_e_perguntado",
                                 {{"https://" + V + "/", CAMERA, perguntar(CAMERA), true},
                                  {"https://" + V + "/", AMBOS, perguntar(MICROFONE), true},
                                  {"https://" + V + "/", AMBOS, PERMITIR},
                                  {"https://" + V + "/", MICROFONE, PERMITIR}}},
                    CasoHistoria{"ambos_respondidos_de_uma_vez",
                                 {{"https://" + S + "/", AMBOS, perguntar(AMBOS), false},
                                  {"https://" + S + "/", CAMERA, NEGAR},
                                  {"https://" + S + "/", MICROFONE, NEGAR}}},
                    CasoHistoria{"cada_host_responde_por_si",
                                 {{"https://" + S + "/", CAMERA, perguntar(CAMERA), true},
                                  {"https://www." + S + "/", CAMERA, perguntar(CAMERA), false},
                                  {"https://" + V + "/", CAMERA, perguntar(CAMERA)},
                                  {"https://" + S + "/", CAMERA, PERMITIR},
                                  {"https://www." + S + "/", CAMERA, NEGAR}}},
                    // The host, not the port or the path, is what an answer is about.
                    CasoHistoria{"porta_e_caminho_nao_contam",
                                 {{"https://" + S + "/a", MICROFONE, perguntar(MICROFONE), true},
                                  {"https://" + S + ":8443/b?c#d", MICROFONE, PERMITIR}}},
                    // The same host over plain http stays refused, whatever was allowed over https.
                    CasoHistoria{"permitir_https_nao_abre_http",
                                 {{"https://" + S + "/", CAMERA, perguntar(CAMERA), true},
                                  {"http://" + S + "/", CAMERA, NEGAR}}}),
    [](const auto& info) { return info.param.nome; });

// An answer about a page that may not be asked is not kept, and a later answer never changes an
// earlier one.
TEST(PermissoesMidia, LembrarNaoGuardaOQueNaoFoiPerguntavel) {
  PermissoesMidia permissoes;
  permissoes.lembrar(pedido("http://" + S + "/", CAMERA), CAMERA, true);
  EXPECT_EQ(permissoes.decidir(pedido("https://" + S + "/", CAMERA)), perguntar(CAMERA));

  permissoes.lembrar(pedido("https://" + S + "/", CAMERA), CAMERA, false);
  permissoes.lembrar(pedido("https://" + S + "/", CAMERA), CAMERA, true);
  EXPECT_EQ(permissoes.decidir(pedido("https://" + S + "/", CAMERA)), NEGAR);
}

}  // namespace
}  // namespace vantri::app

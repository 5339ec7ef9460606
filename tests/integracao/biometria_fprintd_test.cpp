// The fprintd adapter against the real fprintd with libfprint's virtual reader, on a private
// system bus per test; the prompt is the headless one, so a test can press its buttons.
#include "plataforma/biometria/fprintd/biometria_fprintd.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <thread>

#include "integracao/harness/observador_fprint.hpp"
#include "integracao/harness/servicos.hpp"

namespace vantri::testes::integracao {
namespace {

using namespace std::chrono_literals;
using plataforma::biometria::Contexto;
using plataforma::biometria::ErroBiometria;
namespace bio = plataforma::biometria;
namespace fp = plataforma::biometria::fprintd;

// The finger enrolled in nearly every test. A second finger name appears only where the enrolled
// set must change.
constexpr const char* kDedo = "right-index-finger";

// What the evaluation callback delivered, plus the id of the thread that ran it. Tests use the id
// to check that the answer comes off the caller's thread.
struct Resposta {
  bool sucesso = false;
  std::optional<ErroBiometria> erro;
  std::thread::id fio;
};

// Starts an evaluation and turns its callback into a future. The promise is moved into a mutable
// lambda so set_value can run once, from whichever thread answers.
std::future<Resposta> avaliar(Contexto& contexto, std::string razao = "abrir o cofre") {
  std::promise<Resposta> promessa;
  auto futuro = promessa.get_future();
  contexto.avaliar_politica(
      std::move(razao), [p = std::move(promessa)](bool ok, std::optional<ErroBiometria> e) mutable {
        p.set_value({ok, std::move(e), std::this_thread::get_id()});
      });
  return futuro;
}

// The headless prompt and the Biometria are created with the fixture, before any fprintd runs.
// iniciar then starts the services and points DBUS_SYSTEM_BUS_ADDRESS at their private bus, so
// only contexts made after it use that bus.
class FprintdTeste : public ::testing::Test {
 protected:
  void iniciar(bool com_leitor = true) {
    servicos_ = std::make_unique<FprintdReal>(com_leitor);
    // The last argument, 1, overwrites the variable, so restarting inside a loop replaces the
    // previous address.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", servicos_->endereco().c_str(), 1);
  }
  std::unique_ptr<Contexto> contexto() { return biometria_->novo_contexto(); }
  // Sends scans of `id` until the evaluation answers (the reader is claimed only once it runs).
  Resposta escanear_ate_responder(std::future<Resposta>& futuro, const std::string& id) {
    // Sends a scan every 50 ms, because a scan sent before the verification claims the reader is
    // not taken as an answer. It stops after 20 s and records a failure if the future is still not
    // ready.
    const auto fim = std::chrono::steady_clock::now() + 20s;
    while (futuro.wait_for(50ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < fim)
      servicos_->enviar("SCAN " + id);
    EXPECT_EQ(futuro.wait_for(0s), std::future_status::ready);
    return futuro.get();
  }

  std::unique_ptr<FprintdReal> servicos_;
  std::shared_ptr<fp::ApresentadorSemJanela> prompt_ =
      std::make_shared<fp::ApresentadorSemJanela>();
  std::unique_ptr<bio::Biometria> biometria_ = fp::criar_biometria_fprintd(prompt_);
};

TEST_F(FprintdTeste, DisponibilidadeSegueLeitorEDedos) {
  struct Caso {
    const char* nome;
    bool com_leitor;
    bool cadastrar;
    std::optional<bio::CodigoErro> erro;
  };
  for (const Caso& caso : {Caso{"sem leitor", false, false, bio::kErroBiometriaIndisponivel},
                           Caso{"sem dedo", true, false, bio::kErroBiometriaNaoCadastrada},
                           Caso{"pronto", true, true, std::nullopt}}) {
    SCOPED_TRACE(caso.nome);
    // The previous services are torn down first, so each case gets its own bus and a fresh
    // fprintd.
    servicos_.reset();
    iniciar(caso.com_leitor);
    if (caso.cadastrar) {
      ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
    }
    auto c = contexto();
    std::optional<ErroBiometria> erro;
    EXPECT_EQ(c->pode_avaliar_politica(erro), !caso.erro.has_value());
    // Maps the out-parameter to its code, or to nullopt when no error was set, so it compares
    // directly with the expected code.
    EXPECT_EQ(erro ? std::optional(erro->code) : std::nullopt, caso.erro);
    // A policy-domain state exists only when a finger is enrolled.
    EXPECT_EQ(c->estado_dominio_politica().has_value(), caso.cadastrar);
  }
}

TEST_F(FprintdTeste, SemBarramentoNaoHaBiometria) {
  // An address where no bus can exist. The probe reports unavailable, and the evaluation still
  // calls back, with the same code.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vantri-bus", 1);
  auto c = contexto();
  std::optional<ErroBiometria> erro;
  EXPECT_FALSE(c->pode_avaliar_politica(erro));
  ASSERT_TRUE(erro);
  EXPECT_EQ(erro->code, bio::kErroBiometriaIndisponivel);
  auto r = avaliar(*c);
  ASSERT_EQ(r.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(r.get().erro->code, bio::kErroBiometriaIndisponivel);
}

TEST_F(FprintdTeste, DigitalCadastradaDesbloqueiaNumFioDoAdaptador) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  auto c = contexto();
  c->definir_titulo_cancelar("Usar a frase");
  // An empty alternative title must reach the prompt as an empty string.
  c->definir_titulo_alternativo("");
  auto futuro = avaliar(*c, "abrir o Vault do Vantri");
  auto textos = prompt_->esperar_aberto(10s);
  ASSERT_TRUE(textos);
  EXPECT_EQ(textos->razao, "abrir o Vault do Vantri");
  EXPECT_EQ(textos->titulo_cancelar, "Usar a frase");
  EXPECT_EQ(textos->titulo_alternativo, "");
  // While the prompt waits for a finger, the context is not yet evaluated.
  EXPECT_FALSE(c->avaliado());

  Resposta r = escanear_ate_responder(futuro, "dedo-1");
  EXPECT_TRUE(r.sucesso);
  EXPECT_FALSE(r.erro);
  // The callback must run on the adapter's thread, not on the test thread.
  EXPECT_NE(r.fio, std::this_thread::get_id());
  EXPECT_TRUE(c->avaliado());
  // A wait of 0 ms only asks whether the prompt is still open.
  EXPECT_FALSE(prompt_->esperar_aberto(0ms)) << "the prompt closes with the verification";
}

// Scans `dedos` one by one, each when the reader asks for a finger; the signals seen by then.
std::vector<std::string> escanear_em_ordem(FprintdReal& servicos, ObservadorVerificacao& observador,
                                           const std::vector<std::string>& dedos) {
  // The observer sees two events per attempt: "selected", then the result. vistos counts events
  // consumed so far. For the second finger, the loop waits for event 3, scans, then waits for
  // event 4. A time-out stops scanning early and returns whatever events were seen.
  std::size_t vistos = 0;
  for (const auto& dedo : dedos) {
    // Wait for VerifyFingerSelected of this attempt, then scan.
    if (!observador.esperar(vistos + 1, 10s)) break;
    servicos.enviar("SCAN " + dedo);
    if (!observador.esperar(vistos + 2, 10s)) break;
    vistos += 2;
  }
  return observador.eventos();
}

TEST_F(FprintdTeste, TresDigitaisErradasFalham) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  ObservadorVerificacao observador(servicos_->endereco());
  auto c = contexto();
  auto futuro = avaliar(*c);
  // Three non-matching scans make the adapter end with authentication failed, without a fourth
  // attempt.
  auto eventos = escanear_em_ordem(*servicos_, observador, {"estranho", "estranho", "estranho"});
  ASSERT_EQ(futuro.wait_for(10s), std::future_status::ready);
  Resposta r = futuro.get();
  EXPECT_FALSE(r.sucesso);
  ASSERT_TRUE(r.erro);
  EXPECT_EQ(r.erro->code, bio::kErroAutenticacaoFalhou);
  EXPECT_EQ(eventos, (std::vector<std::string>{"selected", "verify-no-match", "selected",
                                               "verify-no-match", "selected", "verify-no-match"}));
  EXPECT_FALSE(c->avaliado());
  // All three attempts run under a single prompt showing.
  EXPECT_EQ(prompt_->mostrados(), 1) << "retries happen inside one prompt";
}

TEST_F(FprintdTeste, TerceiraTentativaAindaVale) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  ObservadorVerificacao observador(servicos_->endereco());
  auto c = contexto();
  auto futuro = avaliar(*c);
  // A match on the third attempt still unlocks, so the attempt limit counts three.
  escanear_em_ordem(*servicos_, observador, {"estranho", "estranho", "dedo-1"});
  ASSERT_EQ(futuro.wait_for(10s), std::future_status::ready);
  Resposta r = futuro.get();
  EXPECT_TRUE(r.sucesso) << (r.erro ? r.erro->descricao : "");
  EXPECT_TRUE(c->avaliado());
}

// What the reader reports mid-scan: a retry keeps the attempt going, a lost reader and a reader
// error end the verification with their codes.
TEST_F(FprintdTeste, RelatosDoLeitorDuranteALeitura) {
  struct Caso {
    const char* comando;  // to the virtual reader, then "SCAN dedo-1" if still running
    std::optional<bio::CodigoErro> erro;
  };
  // "RETRY 0" leaves the attempt running, so a matching scan follows and succeeds. The two ERROR
  // commands end the verification with the codes listed.
  for (const Caso& caso : {Caso{"RETRY 0", std::nullopt},
                           Caso{"ERROR 5", bio::kErroSistemaCancelou},  // verify-disconnected
                           Caso{"ERROR 0", bio::kErroAutenticacaoFalhou}}) {
    SCOPED_TRACE(caso.comando);
    servicos_.reset();
    iniciar();
    ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
    ObservadorVerificacao observador(servicos_->endereco());
    auto c = contexto();
    auto futuro = avaliar(*c);
    // Event 1 is the reader asking for a finger. Event 2 is its report of the command just sent.
    ASSERT_TRUE(observador.esperar(1, 10s));
    servicos_->enviar(caso.comando);
    ASSERT_TRUE(observador.esperar(2, 10s));
    // A matching scan is sent only if the verification is still running after 200 ms, which is the
    // case for the retry.
    if (futuro.wait_for(200ms) != std::future_status::ready) servicos_->enviar("SCAN dedo-1");
    ASSERT_EQ(futuro.wait_for(10s), std::future_status::ready);
    Resposta r = futuro.get();
    EXPECT_EQ(r.sucesso, !caso.erro.has_value());
    EXPECT_EQ(r.erro ? std::optional(r.erro->code) : std::nullopt, caso.erro);
  }
}

TEST_F(FprintdTeste, CancelarNoPromptLiberaOLeitor) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  auto c = contexto();
  auto futuro = avaliar(*c);
  ASSERT_TRUE(prompt_->esperar_aberto(10s));
  // Choosing cancel ends the evaluation with user-cancelled rather than authentication failed.
  ASSERT_TRUE(prompt_->escolher(fp::EscolhaPrompt::kCancelar));
  ASSERT_EQ(futuro.wait_for(10s), std::future_status::ready);
  Resposta r = futuro.get();
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.erro->code, bio::kErroUsuarioCancelou);

  // The reader was released: a new context claims it and verifies.
  auto outro = contexto();
  auto segundo = avaliar(*outro);
  EXPECT_TRUE(escanear_ate_responder(segundo, "dedo-1").sucesso);
}

TEST_F(FprintdTeste, ContextoDestruidoNoMeioParaSemResponder) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  auto c = contexto();
  bool respondeu = false;
  // The callback writes a local by reference. The test relies on it not running once the context
  // is reset.
  c->avaliar_politica("x", [&](bool, std::optional<ErroBiometria>) { respondeu = true; });
  ASSERT_TRUE(prompt_->esperar_aberto(10s));
  c.reset();  // joins its thread: returns only once the verification stopped
  EXPECT_FALSE(respondeu);
  auto outro = contexto();
  auto futuro = avaliar(*outro);
  // A new context can claim the reader and verify, so the destroyed one released it.
  EXPECT_TRUE(escanear_ate_responder(futuro, "dedo-1").sucesso);
}

TEST_F(FprintdTeste, SemInteracaoFalhaSemPrompt) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  auto c = contexto();
  // With interaction forbidden, the evaluation fails with the adapter's own non-interactive code.
  // It still answers on another thread, and the prompt is never shown.
  c->definir_interacao_nao_permitida(true);
  auto futuro = avaliar(*c);
  ASSERT_EQ(futuro.wait_for(10s), std::future_status::ready);
  Resposta r = futuro.get();
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.erro->code, fp::kErroNaoInterativo);
  EXPECT_NE(r.fio, std::this_thread::get_id());
  EXPECT_EQ(prompt_->mostrados(), 0);
}

TEST_F(FprintdTeste, EstadoDoDominioMudaComOutroDedo) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  // Two contexts over the same enrolled fingers report the same state. Enrolling a second finger
  // changes it.
  auto antes = contexto()->estado_dominio_politica();
  ASSERT_TRUE(antes);
  EXPECT_EQ(contexto()->estado_dominio_politica(), antes) << "stable while the fingers stay";
  ASSERT_TRUE(servicos_->cadastrar("left-thumb", "dedo-2"));
  auto depois = contexto()->estado_dominio_politica();
  ASSERT_TRUE(depois);
  EXPECT_NE(*depois, *antes);
}

TEST_F(FprintdTeste, FprintdMortoNoMeioDaUmCodigo) {
  iniciar();
  ASSERT_TRUE(servicos_->cadastrar(kDedo, "dedo-1"));
  auto c = contexto();
  auto futuro = avaliar(*c);
  ASSERT_TRUE(prompt_->esperar_aberto(10s));
  // Killing fprintd mid-verification must end the evaluation within 15 s. Either of the two codes
  // below is accepted.
  servicos_->matar_fprintd();
  ASSERT_EQ(futuro.wait_for(15s), std::future_status::ready);
  Resposta r = futuro.get();
  EXPECT_FALSE(r.sucesso);
  ASSERT_TRUE(r.erro);
  EXPECT_TRUE(r.erro->code == bio::kErroSistemaCancelou ||
              r.erro->code == bio::kErroAutenticacaoFalhou)
      << r.erro->code;
}

}  // namespace
}  // namespace vantri::testes::integracao

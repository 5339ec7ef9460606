// The vault's four operations on the Linux adapters, against a real gnome-keyring and the real
// fprintd with its virtual reader: a person registers, unlocks, enrolls another finger, erases.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <future>

#include "cofre_bio/operacoes.hpp"
#include "integracao/harness/servicos.hpp"
#include "plataforma/biometria/fprintd/biometria_fprintd.hpp"
#include "plataforma/chaveiro/secret_service/chaveiro_secret_service.hpp"

namespace vantri::testes::integracao {
namespace {

using namespace std::chrono_literals;
namespace fp = plataforma::biometria::fprintd;

// libsecret keeps one service object per process: one keyring serves the whole binary.
class Chaveiro : public ::testing::Environment {
 public:
  void SetUp() override {
    servicos_ = std::make_unique<ChaveiroReal>();
    setenv("DBUS_SESSION_BUS_ADDRESS", servicos_->endereco().c_str(), 1);
  }
  void TearDown() override { servicos_.reset(); }
  ChaveiroReal& servicos() { return *servicos_; }

 private:
  std::unique_ptr<ChaveiroReal> servicos_;
};

auto* const kAmbiente = static_cast<Chaveiro*>(::testing::AddGlobalTestEnvironment(new Chaveiro));

class CofreReal : public ::testing::Test {
 protected:
  void iniciar(bool com_leitor = true) {
    fprintd_ = std::make_unique<FprintdReal>(com_leitor);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", fprintd_->endereco().c_str(), 1);
  }

  // Runs a vault operation on a thread of its own, as the blocking pool would, and scans `dedo`
  // on the reader until it ends; `dedo` empty: no scan (the operation must end by itself).
  cofre_bio::Desfecho com_digital(std::function<cofre_bio::Desfecho()> operacao,
                                  const std::string& dedo) {
    auto futuro = std::async(std::launch::async, std::move(operacao));
    const auto fim = std::chrono::steady_clock::now() + 30s;
    while (futuro.wait_for(50ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < fim)
      if (!dedo.empty()) fprintd_->enviar("SCAN " + dedo);
    if (futuro.wait_for(0s) != std::future_status::ready) {
      prompt_->escolher(fp::EscolhaPrompt::kCancelar);  // do not leave the thread hanging
      ADD_FAILURE() << "the operation did not end";
    }
    return futuro.get();
  }

  cofre_bio::Desfecho registrar(const std::string& dedo) {
    return com_digital(
        [this] { return cofre_bio::registrar_credencial(servicos_, base_.caminho(), {}); }, dedo);
  }
  cofre_bio::Desfecho desbloquear(const std::string& id, const std::string& dedo) {
    cofre_bio::Pedido p;
    p.cred_id = id;
    return com_digital(
        [this, p] { return cofre_bio::desbloquear_segredo(servicos_, base_.caminho(), p); }, dedo);
  }
  Json disponibilidade() { return *cofre_bio::consultar_disponibilidade(servicos_); }

  DiretorioTemporario base_;
  std::unique_ptr<FprintdReal> fprintd_;
  std::shared_ptr<fp::ApresentadorSemJanela> prompt_ =
      std::make_shared<fp::ApresentadorSemJanela>();
  cofre_bio::ServicosCofre servicos_{
      std::shared_ptr<plataforma::chaveiro::Chaveiro>(
          plataforma::chaveiro::secret_service::criar_chaveiro_secret_service()),
      std::shared_ptr<plataforma::biometria::Biometria>(fp::criar_biometria_fprintd(prompt_))};
};

TEST_F(CofreReal, DisponibilidadeSegueOLeitor) {
  iniciar(false);
  EXPECT_EQ(disponibilidade(), (Json{{"disponivel", false}, {"motivo", "sem_hardware"}}));
  iniciar(true);
  EXPECT_EQ(disponibilidade(), (Json{{"disponivel", false}, {"motivo", "sem_cadastro"}}));
  ASSERT_TRUE(fprintd_->cadastrar("right-index-finger", "dedo-1"));
  EXPECT_EQ(disponibilidade(), (Json{{"disponivel", true}, {"motivo", "ok"}}));
}

TEST_F(CofreReal, RegistrarDesbloquearOutroDedoApagar) {
  iniciar();
  ASSERT_TRUE(fprintd_->cadastrar("right-index-finger", "dedo-1"));

  auto registro = registrar("dedo-1");
  ASSERT_TRUE(registro) << registro.error().dump();
  const std::string id = (*registro)["credId"];
  const std::string segredo = (*registro)["segredo"];
  EXPECT_EQ(id.size(), 22u);
  EXPECT_EQ(segredo.size(), 43u);
  EXPECT_TRUE(std::filesystem::exists(base_.caminho() / "cofre-bio" / (id + ".estado")));

  auto aberto = desbloquear(id, "dedo-1");
  ASSERT_TRUE(aberto) << aberto.error().dump();
  EXPECT_EQ(*aberto, (Json{{"segredo", segredo}}));

  // Another finger: the state file no longer fits, the credential goes before any prompt.
  const int prompts = prompt_->mostrados();
  ASSERT_TRUE(fprintd_->cadastrar("left-thumb", "dedo-2"));
  auto mudou = desbloquear(id, "");
  ASSERT_TRUE(mudou);
  EXPECT_EQ(*mudou, (Json{{"motivo", "biometria_mudou"}, {"segredo", nullptr}}));
  EXPECT_EQ(prompt_->mostrados(), prompts);
  auto depois = desbloquear(id, "");
  ASSERT_TRUE(depois);
  EXPECT_EQ(*depois, (Json{{"motivo", "ausente"}, {"segredo", nullptr}}));

  cofre_bio::Pedido apagar;
  apagar.cred_id = id;
  EXPECT_EQ(*cofre_bio::apagar_credencial(servicos_, base_.caminho(), apagar), Json::object());
  EXPECT_EQ(*cofre_bio::apagar_credencial(servicos_, base_.caminho(), apagar), Json::object());
}

// Without its state file the vault cannot tell the fingers changed; the keychain item itself
// still refuses the read after the prompt, and the credential goes.
TEST_F(CofreReal, ItemDoChaveiroRecusaDigitaisNovasMesmoSemArquivoDeEstado) {
  iniciar();
  ASSERT_TRUE(fprintd_->cadastrar("right-index-finger", "dedo-1"));
  auto registro = registrar("dedo-1");
  ASSERT_TRUE(registro) << registro.error().dump();
  const std::string id = (*registro)["credId"];
  std::filesystem::remove(base_.caminho() / "cofre-bio" / (id + ".estado"));

  ASSERT_TRUE(fprintd_->cadastrar("left-thumb", "dedo-2"));
  auto mudou = desbloquear(id, "dedo-2");
  ASSERT_TRUE(mudou) << mudou.error().dump();
  EXPECT_EQ(*mudou, (Json{{"motivo", "biometria_mudou"}, {"segredo", nullptr}}));
  auto depois = desbloquear(id, "");
  ASSERT_TRUE(depois);
  EXPECT_EQ(*depois, (Json{{"motivo", "ausente"}, {"segredo", nullptr}}));
}

TEST_F(CofreReal, CancelarNoPromptMantemACredencial) {
  iniciar();
  ASSERT_TRUE(fprintd_->cadastrar("right-index-finger", "dedo-1"));
  auto registro = registrar("dedo-1");
  ASSERT_TRUE(registro) << registro.error().dump();
  const std::string id = (*registro)["credId"];

  cofre_bio::Pedido p;
  p.cred_id = id;
  auto futuro = std::async(std::launch::async, [&] {
    return cofre_bio::desbloquear_segredo(servicos_, base_.caminho(), p);
  });
  auto textos = prompt_->esperar_aberto(20s);
  ASSERT_TRUE(textos);
  EXPECT_EQ(textos->razao, "abrir o Vault do Vantri");
  EXPECT_EQ(textos->titulo_cancelar, "Usar a frase");
  EXPECT_EQ(textos->titulo_alternativo, "");
  prompt_->escolher(fp::EscolhaPrompt::kCancelar);
  auto cancelado = futuro.get();
  ASSERT_FALSE(cancelado);
  EXPECT_EQ(cancelado.error(), (Json{{"code", "cancelado"}, {"message", "cancelado"}}));
  auto aberto = desbloquear(id, "dedo-1");
  ASSERT_TRUE(aberto);
  EXPECT_TRUE((*aberto)["segredo"].is_string());
}

// A keyring that is not running, or stops answering, says nothing about the item: the page gets
// the error of a failed read, nothing is erased, and once the keyring is back the same secret
// comes out.
TEST_F(CofreReal, ChaveiroForaDoArNaoCustaACredencial) {
  iniciar();
  ASSERT_TRUE(fprintd_->cadastrar("right-index-finger", "dedo-1"));
  auto registro = registrar("dedo-1");
  ASSERT_TRUE(registro) << registro.error().dump();
  const std::string id = (*registro)["credId"];
  const std::string segredo = (*registro)["segredo"];
  const auto estado = base_.caminho() / "cofre-bio" / (id + ".estado");

  ChaveiroReal& chaveiro = kAmbiente->servicos();
  const struct {
    const char* nome;
    std::function<void()> derrubar;
    std::function<void()> reerguer;
    const char* mensagem;
  } casos[] = {
      {"parado", [&] { chaveiro.parar_daemon(); }, [&] { chaveiro.iniciar_daemon(); },
       "não consegui ler o segredo (-25291)"},
      {"suspenso", [&] { chaveiro.pausar_daemon(); }, [&] { chaveiro.retomar_daemon(); },
       "não consegui ler o segredo (-2070)"},
  };
  for (const auto& caso : casos) {
    caso.derrubar();
    const int prompts = prompt_->mostrados();
    auto fora = desbloquear(id, "");
    caso.reerguer();
    ASSERT_FALSE(fora) << caso.nome << ": " << fora->dump();
    EXPECT_EQ(fora.error(), (Json{{"code", "erro"}, {"message", caso.mensagem}})) << caso.nome;
    EXPECT_EQ(prompt_->mostrados(), prompts) << caso.nome << ": no prompt for a keyring away";
    EXPECT_TRUE(std::filesystem::exists(estado)) << caso.nome;

    auto de_volta = desbloquear(id, "dedo-1");
    ASSERT_TRUE(de_volta) << caso.nome << ": " << de_volta.error().dump();
    EXPECT_EQ(*de_volta, (Json{{"segredo", segredo}})) << caso.nome;
  }
}

}  // namespace
}  // namespace vantri::testes::integracao

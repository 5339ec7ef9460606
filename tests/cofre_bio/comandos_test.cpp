// The dispatcher and the command tasks: which names it takes, what reaches the operations, and
// that every call is answered once, even when an operation dies.
#include <stdexcept>

#include "cofre_bio/fixture_cofre.hpp"

namespace vantri::testes {
namespace {

using ComandosCofre = CofreTeste;

// Each name is dispatched with an empty args object. Accepted names must return true and be
// answered. Rejected ones must return false and stay unanswered: the empty name, a changed letter
// case, a trailing space, an extra or missing letter, and another plugin's command.
TEST_F(ComandosCofre, SoOsQuatroNomesExatos) {
  const std::pair<const char*, bool> casos[] = {
      {"cofre_bio_apagar", true},
      {"cofre_bio_avaliar", true},
      {"cofre_bio_registrar", true},
      {"cofre_bio_disponivel", true},
      {"", false},
      {"cofre_bio_Apagar", false},
      {"cofre_bio_apagar ", false},
      {"cofre_bio_avaliaR", false},
      {"cofre_bio_registrarx", false},
      {"cofre_bio_disponive", false},
      {"COFRE_BIO_DISPONIVEL", false},
      {"plugin:opener|open_url", false},
  };
  for (const auto& [nome, aceito] : casos) {
    // A fresh capture destination for each case, so one case's answer can never satisfy another
    // case's wait.
    auto destino = std::make_shared<DestinoCaptura>();
    auto chamada = nova_chamada(nome, Json{{"args", Json::object()}}, destino);
    // The streamed name labels the failing case in the test output.
    EXPECT_EQ(cofre_bio::despachar_comando(chamada), aceito) << nome;
    if (aceito) {
      // Waits for the task's answer, so every accepted name is shown to actually respond.
      destino->esperar();
    } else {
      // Left untouched for the shell to answer.
      EXPECT_FALSE(chamada.respondedor.respondido()) << nome;
      // Declining must leave the command name in the call as it was, since the shell answers from
      // it.
      EXPECT_EQ(chamada.comando, nome);
    }
  }
}

// Five payload shapes, including a bare string and raw bytes, all get the same fixed availability
// answer, so this command reads neither the "args" key nor its type.
TEST_F(ComandosCofre, DisponivelNaoOlhaOsArgumentos) {
  const shell::CargaChamada cargas[] = {
      Json::object(),
      Json{{"args", nullptr}},
      Json{{"args", 12}},
      Json("texto"),
      std::vector<std::uint8_t>{1, 2, 3},
  };
  for (const auto& carga : cargas) {
    // The same availability object comes back however the payload is shaped.
    Resposta r = chamar("cofre_bio_disponivel", carga);
    EXPECT_TRUE(r.resolvida);
    EXPECT_EQ(r.texto, R"({"disponivel":true,"motivo":"ok"})");
  }
}

// An unreadable request stops the command before the keychain, the prompt or the files.
TEST_F(ComandosCofre, PedidoIlegivelNaoTemEfeito) {
  // For each command that takes a request: a payload with no "args" key, and one whose args is
  // null, must both be rejected with the exact parse message naming that command.
  for (const char* comando : {"cofre_bio_apagar", "cofre_bio_avaliar", "cofre_bio_registrar"}) {
    Resposta sem_args = chamar(comando, Json::object());
    EXPECT_FALSE(sem_args.resolvida);
    EXPECT_EQ(sem_args.valor, Json(std::string("invalid args `args` for command `") + comando +
                                   "`: command " + comando + " missing required key args"));
    Resposta nulo = chamar_com_args(comando, nullptr);
    EXPECT_EQ(nulo.valor, Json(std::string("invalid args `args` for command `") + comando +
                               "`: invalid type: null, expected struct Pedido"));
  }
  // After the six rejected calls, no listed keychain operation was counted, no biometric context
  // was made and the state directory was never created.
  for (auto operacao : {Operacao::kAdicionar, Operacao::kBuscar, Operacao::kLer, Operacao::kApagar,
                        Operacao::kAleatorio}) {
    EXPECT_EQ(chaveiro_->contagem(operacao), 0u);
  }
  EXPECT_EQ(biometria_->contextos_criados(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dados_.caminho() / "cofre-bio"));
}

// An empty args object parses, since the id is optional. Without an id, unlock resolves "ausente"
// with a null secret rather than rejecting.
TEST_F(ComandosCofre, AvaliarComObjetoVazioEAusente) {
  Resposta r = chamar_com_args("cofre_bio_avaliar", Json::object());
  EXPECT_TRUE(r.resolvida);
  EXPECT_EQ(r.texto, R"({"motivo":"ausente","segredo":null})");
}

// A biometric framework whose contexts throw: the operation dies on its pool thread.
class BiometriaQueLanca final : public plataforma::biometria::Biometria {
 public:
  // Throws on every call, so any command that needs a context fails inside its pool task.
  std::unique_ptr<plataforma::biometria::Contexto> novo_contexto() override {
    throw std::runtime_error("falhou");
  }
};

// Swaps the biometrics inside the services already registered on the core. Both commands must
// reject with the generic internal failure. After the fixture's biometrics are put back, the same
// core answers new calls, so a task that threw does not stall later dispatch.
TEST_F(ComandosCofre, OperacaoQueMorreEFalhaInternaEAProximaSegue) {
  // The state is looked up by type and returned type-erased; the static cast relies on that lookup
  // key being ServicosCofre.
  auto servicos = nucleo_->estado(typeid(cofre_bio::ServicosCofre));
  auto& cofre = *std::static_pointer_cast<cofre_bio::ServicosCofre>(servicos);
  cofre.biometria = std::make_shared<BiometriaQueLanca>();
  for (const char* comando : {"cofre_bio_disponivel", "cofre_bio_registrar"}) {
    Resposta r = chamar_com_args(comando, Json::object());
    EXPECT_FALSE(r.resolvida);
    EXPECT_EQ(r.valor, Json::parse(R"({"code":"erro","message":"falha interna"})")) << comando;
  }
  // Restored before the follow-up calls, which would otherwise throw too.
  cofre.biometria = biometria_;
  EXPECT_TRUE(chamar_com_args("cofre_bio_registrar", Json::object()).resolvida);
  EXPECT_TRUE(chamar("cofre_bio_disponivel", Json::object()).resolvida);
}

TEST_F(ComandosCofre, ContextoQueNaoPodeSerCriadoEFalhaInterna) {
  // Armed again before the second command, so each of the two calls meets a failing context
  // creation.
  biometria_->falhar_novos_contextos(1);
  Resposta r = chamar("cofre_bio_disponivel", Json::object());
  EXPECT_EQ(r.valor, Json::parse(R"({"code":"erro","message":"falha interna"})"));
  biometria_->falhar_novos_contextos(1);
  r = chamar_com_args("cofre_bio_registrar", Json::object());
  EXPECT_EQ(r.valor, Json::parse(R"({"code":"erro","message":"falha interna"})"));
}

// No ServicosCofre is managed by this core. Dispatch still accepts the names, and each task
// answers with the internal failure.
TEST(ComandosSemServicos, FalhaInterna) {
  DiretorioTemporario dados;
  plataforma::runtime::Runtime runtime;
  auto nucleo = std::make_shared<NucleoTeste>(runtime, dados.caminho());
  for (const char* comando : {"cofre_bio_disponivel", "cofre_bio_avaliar"}) {
    auto destino = std::make_shared<DestinoCaptura>();
    shell::ChamadaPagina chamada{comando,
                                 Json{{"args", Json::object()}},
                                 "main",
                                 shell::ConteudoLocal{},
                                 shell::ControleApp(nucleo),
                                 shell::Respondedor(destino)};
    ASSERT_TRUE(cofre_bio::despachar_comando(chamada));
    Resposta r = destino->esperar();
    EXPECT_FALSE(r.resolvida);
    EXPECT_EQ(r.valor, Json::parse(R"({"code":"erro","message":"falha interna"})"));
  }
}

// A refusal reaches the page as the object the operation built, not wrapped.
TEST_F(ComandosCofre, RecusaChegaComoObjeto) {
  // Availability refused with error -8. Registration rejects with the operation's own code/message
  // object, compared as parsed JSON.
  biometria_->definir_disponibilidade(plataforma::biometria::memoria::Disponibilidade::erro(-8));
  Resposta r = chamar_com_args("cofre_bio_registrar", Json::object());
  EXPECT_FALSE(r.resolvida);
  EXPECT_EQ(r.valor, Json::parse(R"({"code":"bloqueado","message":"sem biometria"})"));
}

// Without a home directory the state files go to "cofre-bio" right inside TMPDIR.
TEST(ComandosSemPastaPessoal, EstadoNoDiretorioTemporario) {
  DiretorioTemporario tmp;
  // TMPDIR is saved first so it can be restored, or unset if it was absent, once the inner scope
  // ends.
  const char* antes = std::getenv("TMPDIR");
  std::string salvo = antes ? antes : "";
  ::setenv("TMPDIR", tmp.caminho().c_str(), 1);
  {
    // The runtime and core live in this scope, so they are destroyed before the environment is put
    // back.
    plataforma::runtime::Runtime runtime;
    // No data path is given, so the state files must fall back to TMPDIR.
    auto nucleo = std::make_shared<NucleoTeste>(runtime, std::nullopt);
    nucleo->gerenciar(std::make_shared<cofre_bio::ServicosCofre>(cofre_bio::ServicosCofre{
        std::make_shared<plataforma::chaveiro::memoria::ChaveiroMemoria>(),
        std::make_shared<plataforma::biometria::memoria::BiometriaMemoria>()}));
    auto destino = std::make_shared<DestinoCaptura>();
    shell::ChamadaPagina chamada{
        "cofre_bio_registrar",  Json{{"args", Json::object()}}, "main",
        shell::ConteudoLocal{}, shell::ControleApp(nucleo),     shell::Respondedor(destino)};
    ASSERT_TRUE(cofre_bio::despachar_comando(chamada));
    Resposta r = destino->esperar();
    ASSERT_TRUE(r.resolvida);
    // The state file is named after the returned credId plus ".estado", directly under
    // TMPDIR/cofre-bio.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        tmp.caminho() / "cofre-bio" / (r.valor["credId"].get<std::string>() + ".estado")));
  }
  if (antes)
    ::setenv("TMPDIR", salvo.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace vantri::testes

// cofre_bio_disponivel and cofre_bio_apagar: every row of their tables.
#include <fstream>

#include "cofre_bio/fixture_cofre.hpp"

namespace vantri::testes {
namespace {

using plataforma::biometria::memoria::Disponibilidade;
using DisponibilidadeCofre = CofreTeste;
using ApagarCofre = CofreTeste;

// Each row sets the in-memory biometrics' availability and checks the exact JSON text the page
// receives. Codes -5 and -7 give "sem_cadastro" and -8 gives "bloqueado". Every other code in the
// table, including 0 and a result with no error object, falls to "sem_hardware".
TEST_F(DisponibilidadeCofre, Tabela) {
  const std::pair<Disponibilidade, const char*> casos[] = {
      {Disponibilidade::sim(), R"({"disponivel":true,"motivo":"ok"})"},
      {Disponibilidade::erro(-5), R"({"disponivel":false,"motivo":"sem_cadastro"})"},
      {Disponibilidade::erro(-7), R"({"disponivel":false,"motivo":"sem_cadastro"})"},
      {Disponibilidade::erro(-8), R"({"disponivel":false,"motivo":"bloqueado"})"},
      {Disponibilidade::erro(-6), R"({"disponivel":false,"motivo":"sem_hardware"})"},
      {Disponibilidade::erro(-1), R"({"disponivel":false,"motivo":"sem_hardware"})"},
      {Disponibilidade::erro(-2), R"({"disponivel":false,"motivo":"sem_hardware"})"},
      {Disponibilidade::erro(0), R"({"disponivel":false,"motivo":"sem_hardware"})"},
      {Disponibilidade::sem_erro(), R"({"disponivel":false,"motivo":"sem_hardware"})"},
  };
  // All rows share one fixture, so each call has to read the availability just set rather than an
  // earlier one.
  for (const auto& [disponibilidade, esperado] : casos) {
    biometria_->definir_disponibilidade(disponibilidade);
    Resposta r = chamar("cofre_bio_disponivel", Json::object());
    EXPECT_TRUE(r.resolvida);
    EXPECT_EQ(r.texto, esperado);
  }
  // Asking for availability must never show a biometric prompt, counted across all nine calls.
  EXPECT_EQ(biometria_->prompts_mostrados(), 0u);
}

// Only a valid id reaches the keychain and the file system; the answer is {} in every case.
TEST_F(ApagarCofre, SoIdValidoApagaEResponderVazioSempre) {
  // The "cofre-bio" folder exists, so a refused id cannot pass only because there is no folder to
  // delete from.
  std::filesystem::create_directories(dados_.caminho() / "cofre-bio");
  // Items for the three invalid ids are planted under the vault's service, so a delete that
  // reached the keychain for any of them would remove it and fail the final checks.
  for (const char* invalido : {"abcdefg", "abcd.efgh", "abcdefg-"}) {
    chaveiro_->plantar(std::string(cofre_bio::SERVICO_COFRE), invalido, {{1}, {}, {}});
  }
  std::ofstream(arquivo_estado("abcdefg")) << "x";  // a file named like the 7-byte id

  struct Caso {
    Json args;
    bool chega_ao_chaveiro;
  };
  // Only "naoexiste123" passes the id check and counts as one keychain delete, even though no item
  // exists for it. Missing, null, empty, seven-character, dotted and slashed ids are all stopped
  // before the keychain.
  const Caso casos[] = {
      {Json::object(), false},
      {Json{{"credId", nullptr}}, false},
      {Json{{"credId", ""}}, false},
      {Json{{"credId", "abcdefg"}}, false},
      {Json{{"credId", "abcd.efgh"}}, false},
      {Json{{"credId", "abcd/efgh"}}, false},
      {Json{{"credId", "naoexiste123"}}, true},
  };
  for (const auto& caso : casos) {
    // The delete count keeps growing across cases, so each case is judged by the difference from
    // this snapshot.
    std::size_t antes = chaveiro_->contagem(Operacao::kApagar);
    Resposta r = chamar_com_args("cofre_bio_apagar", caso.args);
    EXPECT_TRUE(r.resolvida);
    EXPECT_EQ(r.texto, "{}");
    EXPECT_EQ(chaveiro_->contagem(Operacao::kApagar) - antes, caso.chega_ao_chaveiro ? 1u : 0u)
        << caso.args.dump();
  }
  // The state file for the too-short id survives, so that id never reached the file system either.
  EXPECT_TRUE(std::filesystem::exists(arquivo_estado("abcdefg")));
  EXPECT_TRUE(item_existe("abcdefg"));
  EXPECT_TRUE(item_existe("abcd.efgh"));
}

// Deleting the same id twice answers {} both times. The second call finds neither item nor file
// and must not turn that into a rejection.
TEST_F(ApagarCofre, ApagaItemEArquivoDuasVezesSemErro) {
  auto [id, segredo] = registrar();
  ASSERT_TRUE(item_existe(id));
  ASSERT_TRUE(std::filesystem::exists(arquivo_estado(id)));
  for (int vez = 0; vez < 2; ++vez) {
    Resposta r = chamar_com_args("cofre_bio_apagar", Json{{"credId", id}});
    EXPECT_TRUE(r.resolvida);
    EXPECT_EQ(r.texto, "{}");
  }
  EXPECT_FALSE(item_existe(id));
  EXPECT_FALSE(std::filesystem::exists(arquivo_estado(id)));
}

// A keychain or file system that refuses does not change the answer.
TEST_F(ApagarCofre, FalhasDoChaveiroSaoIgnoradas) {
  // Every keychain delete is forced to fail with this status. "abcdefgh" is a valid id, so the
  // call does reach the keychain, and the answer still stays {}.
  chaveiro_->forcar(Operacao::kApagar, -25291);
  Resposta r = chamar_com_args("cofre_bio_apagar", Json{{"credId", "abcdefgh"}});
  EXPECT_TRUE(r.resolvida);
  EXPECT_EQ(r.texto, "{}");
}

}  // namespace
}  // namespace vantri::testes

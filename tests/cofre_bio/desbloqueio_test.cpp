// cofre_bio_avaliar: the unlock, and every row of its tables with what is kept or erased.
#include <fstream>
#include <functional>

#include "cofre_bio/fixture_cofre.hpp"
#include "cofre_bio/respostas.hpp"

namespace vantri::testes {
namespace {

using plataforma::biometria::memoria::Avaliacao;
using plataforma::biometria::memoria::Disponibilidade;
using DesbloqueioCofre = CofreTeste;

// Exact reply texts, compared byte for byte, so key order and the null both matter.
constexpr const char* kAusente = R"({"motivo":"ausente","segredo":null})";
constexpr const char* kMudou = R"({"motivo":"biometria_mudou","segredo":null})";

TEST_F(DesbloqueioCofre, DevolveOSegredoRegistrado) {
  auto [id, segredo] = registrar();
  // The subtitle must become the prompt's reason; the title is passed but not checked.
  Resposta r = chamar_com_args("cofre_bio_avaliar",
                               Json{{"credId", id}, {"titulo", "T"}, {"subtitulo", "Desbloquear"}});
  ASSERT_TRUE(r.resolvida) << r.valor.dump();
  // The secret comes back as the only key, equal to the registered string.
  EXPECT_EQ(r.texto, R"({"segredo":")" + segredo + R"("})");
  EXPECT_EQ(biometria_->ultimo_prompt()->razao, "Desbloquear");
  // Unlock changes nothing.
  EXPECT_TRUE(item_existe(id));
  EXPECT_TRUE(std::filesystem::exists(arquivo_estado(id)));
}

// An id the vault could not have made never reaches the keychain or the files.
TEST_F(DesbloqueioCofre, IdInvalidoAusenteSemChamadas) {
  // An item and a state file are both planted under "abcdefg", so any lookup or delete would show
  // in the counters or remove them.
  std::filesystem::create_directories(dados_.caminho() / "cofre-bio");
  chaveiro_->plantar("ai.vantri.tessavo.bio", "abcdefg",
                     {std::vector<std::uint8_t>(32, 1), {}, {}});
  std::ofstream(arquivo_estado("abcdefg")) << "x";
  // A missing id, "abcdefg", one containing a slash, and the empty string each answer "ausente"
  // without a keychain call or a biometric context.
  for (const Json& args : {Json::object(), Json{{"credId", "abcdefg"}},
                           Json{{"credId", "abcd/efgh"}}, Json{{"credId", ""}}}) {
    Resposta r = chamar_com_args("cofre_bio_avaliar", args);
    EXPECT_EQ(r.texto, kAusente) << args.dump();
  }
  EXPECT_EQ(chaveiro_->contagem(Operacao::kBuscar), 0u);
  EXPECT_EQ(chaveiro_->contagem(Operacao::kApagar), 0u);
  EXPECT_EQ(biometria_->contextos_criados(), 0u);
  EXPECT_TRUE(item_existe("abcdefg"));
  EXPECT_TRUE(std::filesystem::exists(arquivo_estado("abcdefg")));
}

// Unlike "abcdefg", this id gets looked up. With no item there, one delete is issued, the orphan
// state file is removed and no prompt is shown.
TEST_F(DesbloqueioCofre, IdSemItemEApagadoEAusente) {
  // A state file left without its item goes too.
  std::filesystem::create_directories(dados_.caminho() / "cofre-bio");
  std::ofstream(arquivo_estado("orfao12345")) << "x";
  Resposta r = chamar_com_args("cofre_bio_avaliar", Json{{"credId", "orfao12345"}});
  EXPECT_EQ(r.texto, kAusente);
  EXPECT_EQ(chaveiro_->contagem(Operacao::kApagar), 1u);
  EXPECT_FALSE(std::filesystem::exists(arquivo_estado("orfao12345")));
  EXPECT_EQ(biometria_->prompts_mostrados(), 0u);
}

// A finger enrolled since registration: the page learns it before any prompt.
TEST_F(DesbloqueioCofre, EstadoDiferenteBiometriaMudouAntesDoPrompt) {
  auto [id, segredo] = registrar();
  std::size_t prompts = biometria_->prompts_mostrados();
  // Changes the domain state after registration, so the saved state file no longer matches.
  biometria_->cadastrar_dedo();
  Resposta r = chamar_com_args("cofre_bio_avaliar", Json{{"credId", id}});
  EXPECT_EQ(r.texto, kMudou);
  EXPECT_EQ(biometria_->prompts_mostrados(), prompts);
  EXPECT_FALSE(item_existe(id));
  EXPECT_FALSE(std::filesystem::exists(arquivo_estado(id)));
  // Later unlocks of that id find nothing.
  EXPECT_EQ(chamar_com_args("cofre_bio_avaliar", Json{{"credId", id}}).texto, kAusente);
}

// A state file of another length with the same first bytes is a change too.
TEST_F(DesbloqueioCofre, EstadoComOutroTamanhoTambemMudou) {
  auto [id, segredo] = registrar();
  // Appends one zero byte, so the old state is a prefix of the file; this must still count as
  // changed.
  auto estado = cofre_bio::ler_estado(arquivo_estado(id)).value();
  estado.push_back(0);
  std::ofstream(arquivo_estado(id), std::ios::binary)
      .write(reinterpret_cast<const char*>(estado.data()),
             static_cast<std::streamsize>(estado.size()));
  EXPECT_EQ(chamar_com_args("cofre_bio_avaliar", Json{{"credId", id}}).texto, kMudou);
}

TEST_F(DesbloqueioCofre, SemArquivoDeEstadoNaoComparaEPede) {
  // With no domain state reported, registration writes no state file. Unlock skips the comparison
  // and prompts exactly once.
  biometria_->definir_estado_dominio(std::nullopt);
  auto [id, segredo] = registrar();
  ASSERT_FALSE(std::filesystem::exists(arquivo_estado(id)));
  std::size_t prompts = biometria_->prompts_mostrados();
  Resposta r = chamar_com_args("cofre_bio_avaliar", Json{{"credId", id}});
  EXPECT_EQ(r.valor, (Json{{"segredo", segredo}}));
  EXPECT_EQ(biometria_->prompts_mostrados(), prompts + 1);
}

// One outcome row: a setup applied after a fresh registration, then the expected answer and
// whether item and state file remain.
struct Caso {
  const char* nome;
  std::function<void(CofreTeste&)> preparar;
  Json esperado;  // the answer, or the refusal when `recusa`
  bool recusa;
  bool mantem;  // the credential is still there afterwards
};

// Built with the vault's own erro_json, so expected refusals have the same code/message shape.
Json recusa(const char* code, const char* message) { return cofre_bio::erro_json(code, message); }

TEST_F(DesbloqueioCofre, TabelasDeDesfechos) {
  auto disponibilidade = [](Disponibilidade d) {
    return [d](CofreTeste& t) { t.biometria_->definir_disponibilidade(d); };
  };
  auto avaliacao = [](Avaliacao a) {
    return [a](CofreTeste& t) { t.biometria_->definir_avaliacao(a); };
  };
  // A forced read or probe status answers only the next such call; the follow-up unlock in kept
  // rows relies on that.
  auto leitura = [](int status) {
    return [status](CofreTeste& t) { t.chaveiro_->forcar(Operacao::kLer, status); };
  };
  auto sonda = [](int status) {
    return [status](CofreTeste& t) { t.chaveiro_->forcar(Operacao::kBuscar, status); };
  };
  // A 200 ms delay in evaluation must still yield the secret.
  Avaliacao lenta = Avaliacao::sucesso();
  lenta.atraso = std::chrono::milliseconds(200);
  const Json ausente = Json::parse(kAusente);
  const Json mudou = Json::parse(kMudou);

  // Probe rows: -25300, -25293 and a positive status erase as "ausente"; -25291 and -2070 are read
  // failures that keep the credential. Availability -5 and -7 erase as "biometria_mudou". Prompt
  // -7 erases. Read 0 without data and -25300 erase. Every other row keeps the credential.
  const Caso casos[] = {
      // The silent probe.
      {"sonda -25300", sonda(-25300), ausente, false, false},
      {"sonda -25293", sonda(-25293), ausente, false, false},
      {"sonda status positivo", sonda(4), ausente, false, false},
      // A keyring that cannot be reached says nothing about the item: a failed read, kept.
      {"sonda -25291", sonda(-25291), recusa("erro", "não consegui ler o segredo (-25291)"), true,
       true},
      {"sonda -2070", sonda(-2070), recusa("erro", "não consegui ler o segredo (-2070)"), true,
       true},
      {"sonda -25308", sonda(-25308), Json(), false, true},
      {"sonda 0", sonda(0), Json(), false, true},
      // The availability check.
      {"sem senha", disponibilidade(Disponibilidade::erro(-5)), mudou, false, false},
      {"sem dedo", disponibilidade(Disponibilidade::erro(-7)), mudou, false, false},
      {"bloqueado", disponibilidade(Disponibilidade::erro(-8)), recusa("bloqueado", "bloqueado"),
       true, true},
      {"sem hardware", disponibilidade(Disponibilidade::erro(-6)), recusa("erro", "erro"), true,
       true},
      {"indisponivel sem erro", disponibilidade(Disponibilidade::sem_erro()),
       recusa("erro", "erro"), true, true},
      // The prompt.
      {"cancelou", avaliacao(Avaliacao::falha(-2)), recusa("cancelado", "cancelado"), true, true},
      {"alternativa", avaliacao(Avaliacao::falha(-3)), recusa("cancelado", "cancelado"), true,
       true},
      {"sistema cancelou", avaliacao(Avaliacao::falha(-4)), recusa("cancelado", "cancelado"), true,
       true},
      {"app cancelou", avaliacao(Avaliacao::falha(-9)), recusa("cancelado", "cancelado"), true,
       true},
      {"dedos removidos", avaliacao(Avaliacao::falha(-7)), mudou, false, false},
      {"bloqueou no prompt", avaliacao(Avaliacao::falha(-8)), recusa("bloqueado", "bloqueado"),
       true, true},
      {"sem senha no prompt", avaliacao(Avaliacao::falha(-5)), recusa("erro", "erro"), true, true},
      {"dedo errado", avaliacao(Avaliacao::falha(-1)), recusa("erro", "erro"), true, true},
      {"falha sem erro", avaliacao(Avaliacao::falha_sem_erro()), recusa("erro", "erro"), true,
       true},
      {"resposta descartada", avaliacao(Avaliacao::descartar()), recusa("erro", "erro"), true,
       true},
      {"prompt demorado", avaliacao(lenta), Json(), false, true},
      // The read.
      {"leitura sem dados", leitura(0), ausente, false, false},
      {"leitura -25300", leitura(-25300), mudou, false, false},
      {"leitura cancelada", leitura(-128), recusa("cancelado", "cancelado"), true, true},
      {"keychain recusou", leitura(-25293), recusa("erro", "o Keychain recusou (-25293)"), true,
       true},
      {"leitura -25308", leitura(-25308), recusa("erro", "não consegui ler o segredo (-25308)"),
       true, true},
      {"leitura status positivo", leitura(4), recusa("erro", "não consegui ler o segredo (4)"),
       true, true},
  };
  for (const auto& caso : casos) {
    // Reset before registering, because a row's refused availability from the previous iteration
    // would also block registration.
    biometria_->definir_disponibilidade(Disponibilidade::sim());
    biometria_->definir_avaliacao(Avaliacao::sucesso());
    auto [id, segredo] = registrar();
    caso.preparar(*this);

    Resposta r = chamar_com_args("cofre_bio_avaliar", Json{{"credId", id}});
    // A null expectation stands for the secret itself.
    Json esperado = caso.esperado.is_null() ? Json{{"segredo", segredo}} : caso.esperado;
    EXPECT_EQ(r.resolvida, !caso.recusa) << caso.nome;
    EXPECT_EQ(r.valor, esperado) << caso.nome;
    // Item and state file are checked together: every row keeps both or erases both.
    EXPECT_EQ(item_existe(id), caso.mantem) << caso.nome;
    EXPECT_EQ(std::filesystem::exists(arquivo_estado(id)), caso.mantem) << caso.nome;

    // A kept credential must still unlock to the same secret once availability and evaluation
    // succeed again.
    if (caso.mantem) {
      // A kept credential still unlocks.
      biometria_->definir_disponibilidade(Disponibilidade::sim());
      biometria_->definir_avaliacao(Avaliacao::sucesso());
      EXPECT_EQ(chamar_com_args("cofre_bio_avaliar", Json{{"credId", id}}).valor,
                (Json{{"segredo", segredo}}))
          << caso.nome;
    }
  }
}

// The whole item is encoded; under 32 bytes it is not a secret of this vault.
TEST_F(DesbloqueioCofre, TamanhoDosDadosDoItem) {
  // Pairs of item size in bytes and expected secret length in characters. 31 bytes answers
  // "ausente" and erases the item. 32 bytes gives 43 characters and 40 gives 54, i.e. four
  // characters per three bytes rounded up.
  const std::pair<std::size_t, std::size_t> casos[] = {{31, 0}, {32, 43}, {40, 54}};
  for (const auto& [tamanho, caracteres] : casos) {
    const std::string id = "tamanho" + std::to_string(tamanho);
    // Planted straight into the keychain with flags 8, bypassing registration.
    chaveiro_->plantar("ai.vantri.tessavo.bio", id,
                       {std::vector<std::uint8_t>(tamanho, 0xAB),
                        plataforma::chaveiro::ControleAcesso{{}, 8}, std::nullopt});
    Resposta r = chamar_com_args("cofre_bio_avaliar", Json{{"credId", id}});
    // Even the too-short item resolves, as "ausente", instead of rejecting.
    ASSERT_TRUE(r.resolvida) << tamanho;
    if (caracteres == 0) {
      EXPECT_EQ(r.texto, kAusente);
      EXPECT_FALSE(item_existe(id));
    } else {
      EXPECT_EQ(r.valor["segredo"].get<std::string>().size(), caracteres);
      EXPECT_TRUE(item_existe(id));
    }
  }
}

}  // namespace
}  // namespace vantri::testes

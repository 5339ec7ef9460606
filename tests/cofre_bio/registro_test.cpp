// cofre_bio_registrar: the success path with what it leaves behind, and every failure row.
#include <fstream>
#include <functional>

#include "cofre_bio/fixture_cofre.hpp"
#include "cofre_bio/respostas.hpp"

namespace vantri::testes {
namespace {

using plataforma::biometria::memoria::Avaliacao;
using plataforma::biometria::memoria::Disponibilidade;
using RegistroCofre = CofreTeste;

// Test-side decoder for unpadded base64url. Each character adds 6 bits, and a byte is emitted
// whenever at least 8 are held. For example, "YQ" is 24 then 16, which makes 12 bits; the top 8
// give 0x61 ('a') and the 4 left over are dropped.
std::vector<std::uint8_t> decodificar_base64url(const std::string& texto) {
  const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::vector<std::uint8_t> saida;
  std::uint32_t acumulado = 0;
  int bits = 0;
  for (char c : texto) {
    // Older bits stay in acumulado above the new ones. The uint8_t cast when emitting keeps only
    // the wanted 8, and bits shifted past 32 are simply lost.
    acumulado = (acumulado << 6) | static_cast<std::uint32_t>(alfabeto.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida.push_back(static_cast<std::uint8_t>(acumulado >> bits));
    }
  }
  return saida;
}

TEST_F(RegistroCofre, GuardaOSegredoAtrasDaBiometriaEOEstado) {
  // The zero byte in the domain state shows that the state file keeps binary content as it is.
  biometria_->definir_estado_dominio(std::vector<std::uint8_t>{0xDE, 0xAD, 0, 0xBE});
  Resposta r = chamar_com_args(
      "cofre_bio_registrar",
      Json{{"titulo", "Entrar"}, {"cancelar", "Voltar"}, {"credId", "ignoradoPeloRegistro"}});
  ASSERT_TRUE(r.resolvida) << r.valor.dump();
  // Exactly two members come back, and the text below fixes their order as credId then segredo.
  ASSERT_EQ(r.valor.size(), 2u);
  const std::string id = r.valor["credId"];
  const std::string segredo = r.valor["segredo"];
  // These are the unpadded base64url lengths of 16 and 32 bytes: ceil(128/6) = 22 and ceil(256/6)
  // = 43.
  EXPECT_EQ(id.size(), 22u);
  EXPECT_EQ(segredo.size(), 43u);
  EXPECT_EQ(r.texto, R"({"credId":")" + id + R"(","segredo":")" + segredo + R"("})");

  // The keychain holds the raw secret bytes, not the text the page got, so the test decodes the
  // text before comparing.
  auto item = chaveiro_->item("ai.vantri.tessavo.bio", id);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->dados, decodificar_base64url(segredo));
  ASSERT_TRUE(item->controle_acesso.has_value());
  EXPECT_EQ(item->controle_acesso->flags, 8u);
  EXPECT_FALSE(item_existe("ignoradoPeloRegistro"));

  EXPECT_EQ(cofre_bio::ler_estado(arquivo_estado(id)),
            std::optional(std::vector<std::uint8_t>{0xDE, 0xAD, 0, 0xBE}));
  // The prompt takes titulo as its reason and cancelar as its cancel title, with an empty
  // alternative title.
  auto prompt = biometria_->ultimo_prompt();
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->razao, "Entrar");
  EXPECT_EQ(prompt->titulo_cancelar, "Voltar");
  EXPECT_EQ(prompt->titulo_alternativo, std::optional<std::string>(""));
}

// Each registration draws fresh random bytes, so ids and secrets differ and the second item does
// not replace the first.
TEST_F(RegistroCofre, DoisRegistrosDoisItens) {
  auto [id1, segredo1] = registrar();
  auto [id2, segredo2] = registrar();
  EXPECT_NE(id1, id2);
  EXPECT_NE(segredo1, segredo2);
  EXPECT_TRUE(item_existe(id1));
  EXPECT_TRUE(item_existe(id2));
}

// A missing state file never fails a registration: no domain state, or "cofre-bio" not a folder.
TEST_F(RegistroCofre, SemArquivoDeEstadoORegistroSegue) {
  // With no domain state, no state file is written and the "cofre-bio" folder is never created.
  biometria_->definir_estado_dominio(std::nullopt);
  auto [id, segredo] = registrar();
  EXPECT_EQ(segredo.size(), 43u);
  EXPECT_TRUE(item_existe(id));
  EXPECT_FALSE(std::filesystem::exists(dados_.caminho() / "cofre-bio"));

  biometria_->definir_estado_dominio(std::vector<std::uint8_t>{1});
  // A regular file named "cofre-bio" blocks writing the state file, yet the registration still
  // resolves and the file is left as it was.
  std::ofstream(dados_.caminho() / "cofre-bio") << "um arquivo comum";
  auto [id2, segredo2] = registrar();
  EXPECT_EQ(segredo2.size(), 43u);
  EXPECT_TRUE(item_existe(id2));
  EXPECT_TRUE(std::filesystem::is_regular_file(dados_.caminho() / "cofre-bio"));
}

struct CasoFalha {
  const char* nome;
  // Runs after the loop's reset, so it only adds the single fault under test.
  std::function<void(CofreTeste&)> preparar;
  const char* code;
  const char* message;
  bool prompt_mostrado;
  bool apaga_o_novo_id;  // clears whatever the new id might have left
};

// The rows follow the order of the steps. Drawing the id and checking availability come before any
// prompt. Drawing the secret is the second random call, hence pular=1. Then come the access
// control and the store, all after the prompt. Evaluation and store failures delete under the new
// id once; failures on the secret or the access control do not.
TEST_F(RegistroCofre, CadaFalhaRecusaSemDeixarCredencial) {
  const CasoFalha casos[] = {
      {"sem bytes para o id", [](CofreTeste& t) { t.chaveiro_->forcar(Operacao::kAleatorio, -1); },
       "erro", "sem aleatoriedade", false, false},
      {"bloqueado antes do prompt",
       [](CofreTeste& t) { t.biometria_->definir_disponibilidade(Disponibilidade::erro(-8)); },
       "bloqueado", "sem biometria", false, false},
      {"sem dedo cadastrado",
       [](CofreTeste& t) { t.biometria_->definir_disponibilidade(Disponibilidade::erro(-7)); },
       "erro", "sem biometria", false, false},
      {"sem senha",
       [](CofreTeste& t) { t.biometria_->definir_disponibilidade(Disponibilidade::erro(-5)); },
       "erro", "sem biometria", false, false},
      {"indisponivel sem objeto de erro",
       [](CofreTeste& t) { t.biometria_->definir_disponibilidade(Disponibilidade::sem_erro()); },
       "erro", "sem biometria", false, false},
      {"cancelou", [](CofreTeste& t) { t.biometria_->definir_avaliacao(Avaliacao::falha(-2)); },
       "cancelado", "cancelado", true, true},
      {"cancelou pela alternativa",
       [](CofreTeste& t) { t.biometria_->definir_avaliacao(Avaliacao::falha(-3)); }, "cancelado",
       "cancelado", true, true},
      {"bloqueou no prompt",
       [](CofreTeste& t) { t.biometria_->definir_avaliacao(Avaliacao::falha(-8)); }, "bloqueado",
       "bloqueado", true, true},
      {"dedo errado", [](CofreTeste& t) { t.biometria_->definir_avaliacao(Avaliacao::falha(-1)); },
       "erro", "erro", true, true},
      {"falha sem erro",
       [](CofreTeste& t) { t.biometria_->definir_avaliacao(Avaliacao::falha_sem_erro()); }, "erro",
       "erro", true, true},
      {"resposta descartada",
       [](CofreTeste& t) { t.biometria_->definir_avaliacao(Avaliacao::descartar()); }, "erro",
       "erro", true, true},
      {"sem bytes para o segredo",
       [](CofreTeste& t) { t.chaveiro_->forcar(Operacao::kAleatorio, -1, /*pular=*/1); }, "erro",
       "sem aleatoriedade", true, false},
      {"sem controle de acesso",
       [](CofreTeste& t) { t.chaveiro_->forcar(Operacao::kControleAcesso, -1); }, "erro",
       "não consegui criar o controle de acesso", true, false},
      {"chaveiro recusou guardar",
       [](CofreTeste& t) { t.chaveiro_->forcar(Operacao::kAdicionar, -25299); }, "erro",
       "não consegui guardar o segredo (-25299)", true, true},
      {"chaveiro recusou guardar, status positivo",
       [](CofreTeste& t) { t.chaveiro_->forcar(Operacao::kAdicionar, 7); }, "erro",
       "não consegui guardar o segredo (7)", true, true},
  };
  for (const auto& caso : casos) {
    // Each case starts from a clean vault.
    biometria_->definir_disponibilidade(Disponibilidade::sim());
    biometria_->definir_avaliacao(Avaliacao::sucesso());
    // The counters accumulate across cases, so each case is measured against these snapshots.
    std::size_t prompts = biometria_->prompts_mostrados();
    std::size_t apagados = chaveiro_->contagem(Operacao::kApagar);
    caso.preparar(*this);

    Resposta r = chamar_com_args("cofre_bio_registrar", Json::object());
    EXPECT_FALSE(r.resolvida) << caso.nome;
    EXPECT_EQ(r.valor, cofre_bio::erro_json(caso.code, caso.message)) << caso.nome;
    EXPECT_EQ(biometria_->prompts_mostrados() - prompts, caso.prompt_mostrado ? 1u : 0u)
        << caso.nome;
    EXPECT_EQ(chaveiro_->contagem(Operacao::kApagar) - apagados, caso.apaga_o_novo_id ? 1u : 0u)
        << caso.nome;
    // No case stores anything, so the keychain must stay empty after every failure, not just the
    // first.
    EXPECT_EQ(chaveiro_->quantidade_itens(), 0u) << caso.nome;
    // A failed registration must never create the state folder.
    EXPECT_FALSE(std::filesystem::exists(dados_.caminho() / "cofre-bio")) << caso.nome;
  }
}

}  // namespace
}  // namespace vantri::testes

// Answers and encodings, the credential id check and the Touch ID helpers that need no prompt.
#include "cofre_bio/respostas.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "cofre_bio/credencial.hpp"
#include "cofre_bio/touch_id.hpp"
#include "plataforma/biometria/memoria/biometria_memoria.hpp"
#include "plataforma/chaveiro/memoria/chaveiro_memoria.hpp"

namespace vantri::cofre_bio {
namespace {

// Narrows ints to bytes, so rows can mix character literals and hex values above 0x7F.
std::vector<std::uint8_t> bytes(std::initializer_list<int> valores) {
  std::vector<std::uint8_t> v;
  for (int b : valores) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// Output is unpadded, so 1, 2 and 3 bytes give 2, 3 and 4 characters. 0xFB 0xFF splits into 62, 63
// and 60, written as "-", "_" and "8", which tests the two URL-safe characters.
TEST(Base64url, Tabela) {
  const std::pair<std::vector<std::uint8_t>, const char*> casos[] = {
      {{}, ""},
      {bytes({'a'}), "YQ"},
      {bytes({'a', 'b'}), "YWI"},
      {bytes({'a', 'b', 'c'}), "YWJj"},
      {bytes({0xFB, 0xFF}), "-_8"},
      {bytes({0xFB, 0xEF, 0xBE}), "----"},
      {bytes({0xFF, 0xFF, 0xFF}), "____"},
      {bytes({0, 0, 0, 0}), "AAAAAA"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(codificar_base64url(entrada), esperado);
}

// Uses the in-memory keychain's random source for 200 rounds, so the lengths and the alphabet hold
// for varied bytes.
TEST(Base64url, TamanhosDeIdESegredo) {
  plataforma::chaveiro::memoria::ChaveiroMemoria chaveiro;
  const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  for (int i = 0; i < 200; ++i) {
    auto id = codificar_base64url(bytes_aleatorios(chaveiro, 16)->bytes());
    auto segredo = codificar_base64url(bytes_aleatorios(chaveiro, 32)->bytes());
    ASSERT_EQ(id.size(), 22u);
    ASSERT_EQ(segredo.size(), 43u);
    ASSERT_EQ((id + segredo).find_first_not_of(alfabeto), std::string::npos);
    // A 22-character generated id passes the id check, which accepts 8 to 64 characters.
    ASSERT_TRUE(cred_id_valido(id));
  }
}

// -2, -3, -4 and -9 map to "cancelado", -8 maps to "bloqueado", and everything else maps to
// "erro". The last row fails if the code were cut to 32 bits before mapping.
TEST(CodigoCofre, Tabela) {
  const std::pair<std::int64_t, const char*> casos[] = {
      {-2, "cancelado"},   {-3, "cancelado"},
      {-4, "cancelado"},   {-9, "cancelado"},
      {-8, "bloqueado"},   {0, "erro"},
      {-1, "erro"},        {-5, "erro"},
      {-6, "erro"},        {-7, "erro"},
      {-10, "erro"},       {1, "erro"},
      {INT64_MIN, "erro"}, {-4294967298LL, "erro"},  // -2 in the low 32 bits only
  };
  for (const auto& [codigo, esperado] : casos) EXPECT_EQ(codigo_cofre(codigo), esperado) << codigo;
}

// The dumped text is compared, which fixes member order and spelling. The accented message appears
// as raw UTF-8, not as escapes.
TEST(Respostas, OrdemDosMembrosComoAPaginaRecebe) {
  EXPECT_EQ(resposta_sem_segredo("ausente").dump(), R"({"motivo":"ausente","segredo":null})");
  EXPECT_EQ(erro_json("erro", "não consegui criar o controle de acesso").dump(),
            "{\"code\":\"erro\",\"message\":\"não consegui criar o controle de acesso\"}");
  EXPECT_EQ(falha_interna().dump(), R"({"code":"erro","message":"falha interna"})");
}

// Valid ids are 8 to 64 characters taken only from the base64url alphabet. A dot, slash, space,
// accented letter or embedded NUL is refused. The NUL row is built with an explicit length of 9 so
// the NUL stays in the string.
TEST(CredId, Tabela) {
  const std::pair<std::string, bool> casos[] = {
      {"", false},
      {"abcdefg", false},
      {"abcdefgh", true},
      {"-_-_-_-_", true},
      {std::string(64, 'Z'), true},
      {std::string(65, 'Z'), false},
      {"abcd.efgh", false},
      {"abcd/efgh", false},
      {"abcd efgh", false},
      {"abcdéfgh", false},
      {std::string("abcd\0efgh", 9), false},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", true},
  };
  for (const auto& [id, valido] : casos) EXPECT_EQ(cred_id_valido(id), valido) << id;
}

// The id is used unchanged as the file stem under "cofre-bio", with ".estado" appended.
TEST(CaminhoEstado, IdSemAlteracao) {
  EXPECT_EQ(caminho_estado("/base", "Ab-_0123456789xyzXYZ12"),
            std::filesystem::path("/base/cofre-bio/Ab-_0123456789xyzXYZ12.estado"));
}

TEST(DiretorioTemporario, TmpdirPrimeiro) {
  // This binary runs its tests on one thread, so the environment can be changed here.
  const char* antes = std::getenv("TMPDIR");
  // The value is copied because the pointer from getenv may not survive the setenv below.
  std::string salvo = antes ? antes : "";
  ::setenv("TMPDIR", "/algum/tmp", 1);
  // A set TMPDIR is used as it is.
  EXPECT_EQ(diretorio_temporario(), std::filesystem::path("/algum/tmp"));
  ::unsetenv("TMPDIR");
  // With TMPDIR unset, a non-empty absolute fallback is still given.
  EXPECT_FALSE(diretorio_temporario().empty());
  EXPECT_TRUE(diretorio_temporario().is_absolute());
  // TMPDIR is restored only if it was set; otherwise it stays unset, as it was before the test.
  if (antes) ::setenv("TMPDIR", salvo.c_str(), 1);
}

// The reason is subtitulo if non-empty, else titulo, else the default text. An empty cancelar
// becomes "Usar a frase". A single space counts as non-empty in both, and the alternative title is
// always an empty string.
TEST(TouchId, TitulosERazao) {
  plataforma::biometria::memoria::BiometriaMemoria biometria;
  struct Caso {
    Pedido pedido;
    const char* razao;
    const char* cancelar;
  };
  const Caso casos[] = {
      {{}, "abrir o Vault do Vantri", "Usar a frase"},
      {{"", "", "", {}}, "abrir o Vault do Vantri", "Usar a frase"},
      {{"T", "S", " ", {}}, "S", " "},
      {{"T", "", "Cancelar", {}}, "T", "Cancelar"},
      {{{}, " ", {}, {}}, " ", "Usar a frase"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(razao_localizada(caso.pedido), caso.razao);
    // The context takes the cancel title, and the evaluation records the prompt with the reason
    // passed here.
    auto contexto = novo_contexto(biometria, caso.pedido);
    ASSERT_NE(contexto, nullptr);
    avaliar_politica(*contexto, razao_localizada(caso.pedido));
    auto prompt = biometria.ultimo_prompt();
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->razao, caso.razao);
    EXPECT_EQ(prompt->titulo_cancelar, caso.cancelar);
    EXPECT_EQ(prompt->titulo_alternativo, std::optional<std::string>(""));
  }
}

// The code is checked only when the evaluation fails, and avaliado() is true only after a success.
// A dropped reply ends the wait as a failure with code 0. A 300 ms delay is still waited for and
// gives its code.
TEST(TouchId, AvaliacaoEmCadaDesfecho) {
  using plataforma::biometria::memoria::Avaliacao;
  using plataforma::biometria::memoria::BiometriaMemoria;
  BiometriaMemoria biometria;
  struct Caso {
    Avaliacao avaliacao;
    bool falhou;
    std::int64_t codigo;
  };
  Avaliacao lenta = Avaliacao::falha(-2);
  lenta.atraso = std::chrono::milliseconds(300);
  const Caso casos[] = {
      {Avaliacao::sucesso(), false, 0},
      {Avaliacao::falha(-8), true, -8},
      {Avaliacao::falha_sem_erro(), true, 0},
      {Avaliacao::descartar(), true, 0},  // dropped uncalled: the wait ends, not hangs
      {lenta, true, -2},
  };
  for (const auto& caso : casos) {
    biometria.definir_avaliacao(caso.avaliacao);
    auto contexto = novo_contexto(biometria, {});
    auto resultado = avaliar_politica(*contexto, "r");
    EXPECT_EQ(resultado.falhou, caso.falhou);
    if (caso.falhou) {
      EXPECT_EQ(resultado.codigo, caso.codigo);
    }
    EXPECT_EQ(contexto->avaliado(), !caso.falhou);
  }
}

// A failure with no error object reports code 0. The same context is checked again after the
// availability changes, so each call reads the current value.
TEST(TouchId, DisponibilidadeSemObjetoDeErroDaCodigoZero) {
  using plataforma::biometria::memoria::Disponibilidade;
  plataforma::biometria::memoria::BiometriaMemoria biometria;
  biometria.definir_disponibilidade(Disponibilidade::sem_erro());
  auto contexto = biometria.novo_contexto();
  EXPECT_EQ(verificar_disponibilidade(*contexto), std::unexpected(std::int64_t{0}));
  biometria.definir_disponibilidade(Disponibilidade::erro(-6));
  EXPECT_EQ(verificar_disponibilidade(*contexto), std::unexpected(std::int64_t{-6}));
}

// Only the first result crosses; a send after the receiver is gone is dropped quietly.
TEST(CanalResposta, UmResultadoSoEReceptorAusente) {
  {
    // The second send is dropped, so the receiver gets the first result, which is not a failure.
    auto [emissor, receptor] = canal_resposta();
    emissor.enviar({false, 0});
    emissor.enviar({true, -2});
    auto recebido = receptor.receber();
    ASSERT_TRUE(recebido.has_value());
    EXPECT_FALSE(recebido->falhou);
  }
  {
    auto canal = canal_resposta();
    EmissorAvaliacao emissor = std::move(canal.first);
    { auto receptor = std::move(canal.second); }
    emissor.enviar({true, -1});
  }
  {
    auto [emissor, receptor] = canal_resposta();
    // The emitter is destroyed on another thread without sending, and receber then gives no value
    // instead of waiting forever.
    std::thread([e = std::move(emissor)]() mutable { auto morre = std::move(e); }).join();
    EXPECT_FALSE(receptor.receber().has_value());
  }
}

}  // namespace
}  // namespace vantri::cofre_bio

// The in-memory keychain against the port's contract, plus its own test controls.
#include "plataforma/chaveiro/memoria/chaveiro_memoria.hpp"

#include "chaveiro/contrato_chaveiro.hpp"

namespace vantri::testes {
namespace {

using plataforma::chaveiro::memoria::ChaveiroMemoria;
using plataforma::chaveiro::memoria::Operacao;

INSTANTIATE_TEST_SUITE_P(Memoria, ContratoChaveiro,
                         ::testing::Values(FabricaChaveiro{
                             "memoria", [] { return std::make_shared<ChaveiroMemoria>(); }}),
                         [](const auto& info) { return info.param.nome; });

// A forced status waits for the skipped calls, answers once, and then the fake behaves again.
TEST(ChaveiroMemoria, StatusForcadoValeUmaVezDepoisDosPulados) {
  ChaveiroMemoria chaveiro;
  std::vector<std::uint8_t> buffer(4);
  chaveiro.forcar(Operacao::kAleatorio, -50, /*pular=*/1);
  EXPECT_EQ(chaveiro.copiar_bytes_aleatorios(buffer), 0);
  EXPECT_EQ(chaveiro.copiar_bytes_aleatorios(buffer), -50);
  EXPECT_EQ(chaveiro.copiar_bytes_aleatorios(buffer), 0);
  EXPECT_EQ(chaveiro.contagem(Operacao::kAleatorio), 3u);

  chaveiro.forcar(Operacao::kControleAcesso, -1);
  EXPECT_FALSE(chaveiro.criar_controle_acesso({}, 8).has_value());
  EXPECT_TRUE(chaveiro.criar_controle_acesso({}, 8).has_value());

  plataforma::chaveiro::Consulta consulta{.servico = "s", .conta = "c"};
  chaveiro.plantar("s", "c", {{1, 2}, std::nullopt, std::nullopt});
  consulta.retornar_dados = true;
  chaveiro.forcar(Operacao::kLer, 0);
  auto forcado = chaveiro.copiar(consulta);
  EXPECT_EQ(forcado.status, 0);
  EXPECT_FALSE(forcado.dados.has_value());
  EXPECT_EQ(chaveiro.copiar(consulta).dados->size(), 2u);
  EXPECT_EQ(chaveiro.contagem(Operacao::kBuscar), 0u);
}

}  // namespace
}  // namespace vantri::testes

// The keychain port's contract: what every adapter must do for the vault to work. Include this
// header in one test file and instantiate it with a factory for the adapter under test:
//   INSTANTIATE_TEST_SUITE_P(Nome, ContratoChaveiro, ::testing::Values(FabricaChaveiro{...}));
// Each test works under a service name of its own and erases what it made, so a shared keyring
// and parallel runs are fine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "plataforma/biometria/biometria.hpp"
#include "plataforma/chaveiro/chaveiro.hpp"

namespace vantri::testes {

struct FabricaChaveiro {
  std::string nome;  // names the instantiation in test output
  std::function<std::shared_ptr<plataforma::chaveiro::Chaveiro>()> criar;
};

inline void PrintTo(const FabricaChaveiro& fabrica, std::ostream* saida) { *saida << fabrica.nome; }

// An authentication context whose state the test sets: evaluated or not, interaction allowed or
// not, and the domain state it reports.
class ContextoContrato final : public plataforma::biometria::Contexto {
 public:
  explicit ContextoContrato(std::optional<std::vector<std::uint8_t>> estado, bool avaliado = true)
      : estado_(std::move(estado)), avaliado_(avaliado) {}
  void definir_titulo_alternativo(std::string) override {}
  void definir_titulo_cancelar(std::string) override {}
  void definir_interacao_nao_permitida(bool valor) override { sem_interacao_ = valor; }
  bool interacao_nao_permitida() const override { return sem_interacao_; }
  bool pode_avaliar_politica(std::optional<plataforma::biometria::ErroBiometria>&) override {
    return true;
  }
  std::optional<std::vector<std::uint8_t>> estado_dominio_politica() const override {
    return estado_;
  }
  void avaliar_politica(std::string, plataforma::biometria::RespostaAvaliacao resposta) override {
    avaliado_ = true;
    resposta(true, std::nullopt);
  }
  bool avaliado() const override { return avaliado_; }

 private:
  std::optional<std::vector<std::uint8_t>> estado_;
  bool avaliado_;
  bool sem_interacao_ = false;
};

class ContratoChaveiro : public ::testing::TestWithParam<FabricaChaveiro> {
 protected:
  using Chaveiro = plataforma::chaveiro::Chaveiro;
  using Consulta = plataforma::chaveiro::Consulta;

  void SetUp() override {
    chaveiro_ = GetParam().criar();
    ASSERT_NE(chaveiro_, nullptr);
    std::random_device aleatorio;
    servico_ = "ai.vantri.tessavo.bio.contrato-" + std::to_string(aleatorio()) + "-" +
               std::to_string(aleatorio());
  }

  void TearDown() override {
    if (!chaveiro_) return;
    for (const auto& conta : contas_) chaveiro_->apagar(consulta(conta));
  }

  Consulta consulta(const std::string& conta,
                    const plataforma::biometria::Contexto* contexto = nullptr) {
    Consulta c;
    c.servico = servico_;
    c.conta = conta;
    c.contexto_autenticacao = contexto;
    return c;
  }

  // Adds a biometric item holding `dados`, as registration does, with `contexto` (evaluated).
  plataforma::chaveiro::OSStatus adicionar_protegido(
      const std::string& conta, const std::vector<std::uint8_t>& dados,
      const plataforma::biometria::Contexto& contexto) {
    contas_.push_back(conta);
    auto controle = chaveiro_->criar_controle_acesso(
        plataforma::chaveiro::Protecao::kQuandoSenhaDefinidaSomenteEsteDispositivo,
        plataforma::chaveiro::kBiometriaConjuntoAtual);
    EXPECT_TRUE(controle.has_value());
    plataforma::chaveiro::AtributosItem atributos;
    atributos.consulta = consulta(conta, &contexto);
    atributos.controle_acesso = controle;
    atributos.dados = dados;
    return chaveiro_->adicionar(atributos);
  }

  plataforma::chaveiro::ResultadoCopia ler(const std::string& conta,
                                           const plataforma::biometria::Contexto& contexto) {
    Consulta c = consulta(conta, &contexto);
    c.retornar_dados = true;
    c.limite_um = true;
    return chaveiro_->copiar(c);
  }

  plataforma::chaveiro::ResultadoCopia sondar(const std::string& conta) {
    ContextoContrato silencioso(std::nullopt, /*avaliado=*/false);
    silencioso.definir_interacao_nao_permitida(true);
    Consulta c = consulta(conta, &silencioso);
    c.retornar_atributos = true;
    c.limite_um = true;
    return chaveiro_->copiar(c);
  }

  std::shared_ptr<Chaveiro> chaveiro_;
  std::string servico_;
  std::vector<std::string> contas_;
};

// Every byte value survives the round trip, zeros and high bytes included, and the read needs
// nothing but a context that passed evaluation with the same enrolled fingers.
TEST_P(ContratoChaveiro, GuardaELeBytesExatosComContextoAvaliado) {
  std::vector<std::uint8_t> dados(256);
  for (std::size_t i = 0; i < dados.size(); ++i) dados[i] = static_cast<std::uint8_t>(255 - i);
  ContextoContrato contexto(std::vector<std::uint8_t>{9, 8, 7});
  ASSERT_EQ(adicionar_protegido("conta-exata", dados, contexto), 0);

  // Unlock reads with a context of its own, not the one that added the item.
  ContextoContrato outro(std::vector<std::uint8_t>{9, 8, 7});
  auto lido = ler("conta-exata", outro);
  ASSERT_EQ(lido.status, 0);
  ASSERT_TRUE(lido.dados.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(lido.dados->bytes().begin(), lido.dados->bytes().end()),
            dados);
}

// The silent probe: -25308 for an existing protected item, -25300 for none; never the data.
TEST_P(ContratoChaveiro, SondaSilenciosaDistingueExistenteDeAusente) {
  ContextoContrato contexto(std::vector<std::uint8_t>{1});
  ASSERT_EQ(adicionar_protegido("conta-sonda", {1, 2, 3}, contexto), 0);

  auto existente = sondar("conta-sonda");
  EXPECT_EQ(existente.status, plataforma::chaveiro::kInteracaoNaoPermitida);
  EXPECT_FALSE(existente.dados.has_value());
  EXPECT_EQ(sondar("conta-que-nao-existe").status, plataforma::chaveiro::kItemNaoEncontrado);
}

// A context that never passed evaluation opens nothing.
TEST_P(ContratoChaveiro, LeituraSemAvaliacaoNaoEntregaDados) {
  ContextoContrato contexto(std::vector<std::uint8_t>{1});
  ASSERT_EQ(adicionar_protegido("conta-sem-avaliacao", {4, 5, 6}, contexto), 0);

  ContextoContrato nao_avaliado(std::vector<std::uint8_t>{1}, /*avaliado=*/false);
  nao_avaliado.definir_interacao_nao_permitida(true);
  auto lido = ler("conta-sem-avaliacao", nao_avaliado);
  EXPECT_NE(lido.status, 0);
  EXPECT_FALSE(lido.dados.has_value());
}

// Enrolling or removing a finger after the add makes the item unreadable: -25300.
TEST_P(ContratoChaveiro, MudancaDoEstadoDeDominioTornaItemIlegivel) {
  ContextoContrato ao_adicionar(std::vector<std::uint8_t>{1, 2});
  ASSERT_EQ(adicionar_protegido("conta-mudou", {7, 7, 7}, ao_adicionar), 0);

  ContextoContrato outro_dedo(std::vector<std::uint8_t>{1, 2, 3});
  auto lido = ler("conta-mudou", outro_dedo);
  EXPECT_EQ(lido.status, plataforma::chaveiro::kItemNaoEncontrado);
  EXPECT_FALSE(lido.dados.has_value());
}

// Delete removes exactly the item of that service and account; a second delete finds nothing.
TEST_P(ContratoChaveiro, ApagarRemoveSoOItemDaConta) {
  ContextoContrato contexto(std::vector<std::uint8_t>{3});
  ASSERT_EQ(adicionar_protegido("conta-a", {1}, contexto), 0);
  ASSERT_EQ(adicionar_protegido("conta-b", {2}, contexto), 0);

  EXPECT_EQ(chaveiro_->apagar(consulta("conta-a")), 0);
  EXPECT_EQ(chaveiro_->apagar(consulta("conta-a")), plataforma::chaveiro::kItemNaoEncontrado);
  EXPECT_EQ(sondar("conta-a").status, plataforma::chaveiro::kItemNaoEncontrado);
  auto b = ler("conta-b", contexto);
  ASSERT_EQ(b.status, 0);
  ASSERT_TRUE(b.dados.has_value());
  EXPECT_EQ(b.dados->size(), 1u);
}

// Items of another service with the same account are other items.
TEST_P(ContratoChaveiro, ServicoSeparaItensDeMesmaConta) {
  ContextoContrato contexto(std::vector<std::uint8_t>{4});
  ASSERT_EQ(adicionar_protegido("conta-comum", {1, 1}, contexto), 0);

  Consulta outra = consulta("conta-comum", &contexto);
  outra.servico = servico_ + ".outro";
  outra.retornar_dados = true;
  EXPECT_EQ(chaveiro_->copiar(outra).status, plataforma::chaveiro::kItemNaoEncontrado);
  outra.retornar_dados = false;
  EXPECT_EQ(chaveiro_->apagar(outra), plataforma::chaveiro::kItemNaoEncontrado);
  EXPECT_EQ(ler("conta-comum", contexto).status, 0);
}

// Random bytes fill the whole buffer and differ from draw to draw.
TEST_P(ContratoChaveiro, BytesAleatoriosPreenchemEVariam) {
  std::vector<std::uint8_t> a(32, 0), b(32, 0);
  ASSERT_EQ(chaveiro_->copiar_bytes_aleatorios(a), 0);
  ASSERT_EQ(chaveiro_->copiar_bytes_aleatorios(b), 0);
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::vector<std::uint8_t>(32, 0));
}

TEST_P(ContratoChaveiro, ControleDeAcessoBiometricoGuardaAsFlags) {
  auto controle = chaveiro_->criar_controle_acesso(
      plataforma::chaveiro::Protecao::kQuandoSenhaDefinidaSomenteEsteDispositivo,
      plataforma::chaveiro::kBiometriaConjuntoAtual);
  ASSERT_TRUE(controle.has_value());
  EXPECT_EQ(controle->flags, plataforma::chaveiro::kBiometriaConjuntoAtual);
}

}  // namespace vantri::testes

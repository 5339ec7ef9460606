// The keychain port's contract, run against the Secret Service adapter on a real gnome-keyring.
// One keyring serves the whole binary: libsecret keeps one service object per process.
#include <stdlib.h>

#include "chaveiro/contrato_chaveiro.hpp"
#include "integracao/harness/servicos.hpp"
#include "plataforma/chaveiro/secret_service/chaveiro_secret_service.hpp"

namespace vantri::testes {
namespace {

class Chaveiro : public ::testing::Environment {
 public:
  void SetUp() override {
    servicos_ = std::make_unique<integracao::ChaveiroReal>();
    setenv("DBUS_SESSION_BUS_ADDRESS", servicos_->endereco().c_str(), 1);
  }
  void TearDown() override { servicos_.reset(); }

 private:
  std::unique_ptr<integracao::ChaveiroReal> servicos_;
};

const auto* const kAmbiente = ::testing::AddGlobalTestEnvironment(new Chaveiro);

INSTANTIATE_TEST_SUITE_P(
    SecretService, ContratoChaveiro,
    ::testing::Values(FabricaChaveiro{
        "secret_service",
        [] {
          return std::shared_ptr<plataforma::chaveiro::Chaveiro>(
              plataforma::chaveiro::secret_service::criar_chaveiro_secret_service());
        }}),
    [](const auto& info) { return info.param.nome; });

}  // namespace
}  // namespace vantri::testes

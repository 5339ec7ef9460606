// A ControleApp for tests of the program's callbacks: it holds one opener over a recording system
// and nothing else.
#pragma once

#include <cstdlib>
#include <memory>

#include "opener/sistema_falso.hpp"
#include "plataforma/shell/controle_app.hpp"

namespace vantri::teste {

class NucleoTeste final : public plataforma::shell::ControleApp::Nucleo {
 public:
  explicit NucleoTeste(bool com_opener = true)
      : sistema(std::make_shared<SistemaFalso>()),
        opener(com_opener ? std::make_unique<plataforma::opener::Opener>(sistema) : nullptr) {}

  plataforma::runtime::Runtime& runtime() override { std::abort(); }
  const plataforma::shell::ConfiguracaoApp& configuracao() const override { return configuracao_; }
  std::expected<std::filesystem::path, std::string> resolver_diretorio_dados() const override {
    return std::unexpected(std::string("sem diretório em teste"));
  }
  std::expected<void, std::string> criar_janela_web(plataforma::shell::AtributosJanela) override {
    return std::unexpected(std::string("sem janelas em teste"));
  }
  plataforma::shell::Plugin* plugin(std::string_view nome) const override {
    return opener && nome == opener->nome() ? opener.get() : nullptr;
  }
  std::shared_ptr<void> estado(std::type_index) const override { return nullptr; }

  std::shared_ptr<SistemaFalso> sistema;
  std::unique_ptr<plataforma::opener::Opener> opener;

 private:
  plataforma::shell::ConfiguracaoApp configuracao_;
};

// A ControleApp over a fresh NucleoTeste, and the nucleus itself to look into.
struct AppTeste {
  std::shared_ptr<NucleoTeste> nucleo = std::make_shared<NucleoTeste>();
  plataforma::shell::ControleApp app{nucleo};
  SistemaFalso& sistema() { return *nucleo->sistema; }
};

}  // namespace vantri::teste

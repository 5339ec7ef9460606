// Routing of page calls: the gate first, then the named plug-in with its scope or the command
// handler; every call answered exactly once whatever its handler does.
#include <gtest/gtest.h>

#include <mutex>

#include "plataforma/shell/encaminhar_chamada.hpp"

namespace vantri::plataforma::shell {
namespace {

// Records every answer the page would get.
struct DestinoGravado : DestinoResposta {
  std::mutex mutex;
  std::vector<std::pair<bool, Json>> respostas;
  // A resolved answer arrives as JSON text and is parsed, so the tests compare values rather than
  // spelling.
  void resolver(std::string texto) override {
    std::lock_guard l(mutex);
    respostas.emplace_back(true, Json::parse(texto));
  }
  // A rejection already arrives as a value and is kept as given.
  void rejeitar(Json valor) override {
    std::lock_guard l(mutex);
    respostas.emplace_back(false, std::move(valor));
  }
};

// Core with no plug-ins, no state and no data directory, whose window creation always succeeds.
struct NucleoVazio : ControleApp::Nucleo {
  runtime::Runtime rt;
  ConfiguracaoApp cfg;
  runtime::Runtime& runtime() override { return rt; }
  const ConfiguracaoApp& configuracao() const override { return cfg; }
  std::expected<std::filesystem::path, std::string> resolver_diretorio_dados() const override {
    return std::unexpected(std::string("none"));
  }
  std::expected<void, std::string> criar_janela_web(AtributosJanela) override { return {}; }
  Plugin* plugin(std::string_view) const override { return nullptr; }
  std::shared_ptr<void> estado(std::type_index) const override { return nullptr; }
};

// Plug-in "eco" answers only "dizer", telling whether a scope came with it; for any other command
// it returns false without answering.
class PluginEco : public Plugin {
 public:
  std::string_view nome() const override { return "eco"; }
  bool tratar_comando(ChamadaPagina& chamada, std::string_view comando,
                      const EscopoComando* escopo) override {
    if (comando != "dizer") return false;
    // The respondedor is consumed by the move, so it can answer only this once.
    std::move(chamada.respondedor).resolver(Json{{"tem_escopo", escopo != nullptr}}.dump());
    return true;
  }
};

// Admits each named command only for local content in windows whose label matches the glob "main",
// attaching the given scope id when there is one.
TabelaComandos tabela(
    std::initializer_list<std::pair<const char*, std::optional<std::uint64_t>>> cmds) {
  TabelaComandos t;
  for (const auto& [nome, escopo] : cmds) {
    t.comandos_admitidos[nome].push_back(
        {ConteudoLocal{}, {*urlpattern::Glob::compile("main")}, {}, escopo});
  }
  // Only scope 1 is registered, so "plugin:eco|dizer", listed with scope 1, is the only command
  // that reaches its plug-in with a scope.
  t.escopos_comando[1] = EscopoComando{};
  return t;
}

class Encaminhar : public ::testing::Test {
 protected:
  // Routes one call and returns what the page got.
  std::vector<std::pair<bool, Json>> rotear(const std::string& comando,
                                            const ManipuladorComandos& manipulador,
                                            const std::string& janela = "main") {
    // A fresh destination for every call, so the result holds only this call's answers.
    auto destino = std::make_shared<DestinoGravado>();
    ChamadaPagina chamada{comando,         Json::object(),       janela,
                          ConteudoLocal{}, ControleApp(nucleo_), Respondedor(destino)};
    // The plug-in lookup knows only "eco"; any other plug-in name resolves to null.
    encaminhar_chamada(
        std::move(chamada), tabela_,
        [&](std::string_view nome) -> Plugin* { return nome == "eco" ? &plugin_ : nullptr; },
        manipulador);
    // Read right after routing, so the answers checked here are the ones given before
    // encaminhar_chamada returned.
    return destino->respostas;
  }

  std::shared_ptr<NucleoVazio> nucleo_ = std::make_shared<NucleoVazio>();
  PluginEco plugin_;
  // One admitted command for each path through the router: handler, plug-in with scope, plug-in
  // refusing, unknown plug-in, handler declining, handler throwing before and after answering.
  TabelaComandos tabela_ = tabela({{"cofre_bio_avaliar", std::nullopt},
                                   {"plugin:eco|dizer", 1},
                                   {"plugin:eco|calar", std::nullopt},
                                   {"plugin:ninguem|x", std::nullopt},
                                   {"recusa_sem_resposta", std::nullopt},
                                   {"lanca", std::nullopt},
                                   {"lanca_depois", std::nullopt}});
};

TEST_F(Encaminhar, CadaChamadaTemUmaSoResposta) {
  int chamadas_manipulador = 0;
  ManipuladorComandos manipulador = [&](ChamadaPagina& c) {
    ++chamadas_manipulador;
    if (c.comando == "cofre_bio_avaliar") {
      // Handled and answered, so the router adds nothing.
      std::move(c.respondedor).resolver("{\"segredo\":null}");
      return true;
    }
    // Throwing before any answer makes the router reject with the exception's message.
    if (c.comando == "lanca") throw std::runtime_error("quebrou");
    if (c.comando == "lanca_depois") {
      // Answers first and then throws: the answer given stands and no second one follows.
      std::move(c.respondedor).resolver("1");
      throw std::runtime_error("tarde demais");
    }
    // Returning false without answering turns into a "not found" rejection.
    return false;  // "recusa_sem_resposta"
  };
  using R = std::vector<std::pair<bool, Json>>;
  EXPECT_EQ(rotear("cofre_bio_avaliar", manipulador), (R{{true, Json{{"segredo", nullptr}}}}));
  EXPECT_EQ(rotear("plugin:eco|dizer", manipulador), (R{{true, Json{{"tem_escopo", true}}}}));
  // The plug-in exists but declines the command, which reads the same as an unknown command.
  EXPECT_EQ(rotear("plugin:eco|calar", manipulador),
            (R{{false, "Command plugin:eco|calar not found"}}));
  EXPECT_EQ(rotear("plugin:ninguem|x", manipulador),
            (R{{false, "Command plugin:ninguem|x not found"}}));
  EXPECT_EQ(rotear("recusa_sem_resposta", manipulador),
            (R{{false, "Command recusa_sem_resposta not found"}}));
  EXPECT_EQ(rotear("lanca", manipulador), (R{{false, "command lanca failed: quebrou"}}));
  // Only the answer given before the throw reaches the page.
  EXPECT_EQ(rotear("lanca_depois", manipulador), (R{{true, 1}}));
  // Baseline count, so the gate checks below can show that no handler ran.
  const int antes = chamadas_manipulador;
  // Refused by the gate: no handler runs.
  EXPECT_EQ(rotear("cofre_bio_avaliar", manipulador, "outra"),
            (R{{false, "Command cofre_bio_avaliar not allowed by ACL"}}));
  // The gate also covers plug-in commands, before any plug-in is looked up.
  EXPECT_EQ(rotear("plugin:eco|dizer", manipulador, "outra"),
            (R{{false, "Command plugin:eco|dizer not allowed by ACL"}}));
  EXPECT_EQ(chamadas_manipulador, antes);
}

// The handler moves the respondedor into a thread and returns true, so the answer arrives after
// routing has returned.
TEST_F(Encaminhar, RespostaTardiaDeOutraThreadChegaUmaVez) {
  std::thread tardia;
  auto destino = std::make_shared<DestinoGravado>();
  ManipuladorComandos manipulador = [&](ChamadaPagina& c) {
    tardia = std::thread([r = std::move(c.respondedor)]() mutable { std::move(r).resolver("2"); });
    return true;
  };
  ChamadaPagina chamada{"cofre_bio_avaliar", Json::object(),       "main",
                        ConteudoLocal{},     ControleApp(nucleo_), Respondedor(destino)};
  // A null plug-in lookup is enough here, because the command is not a plug-in one.
  encaminhar_chamada(std::move(chamada), tabela_, nullptr, manipulador);
  // Joined before the answers are read, so the late answer is recorded and no lock is needed to
  // read it.
  tardia.join();
  ASSERT_EQ(destino->respostas.size(), 1u);
  EXPECT_EQ(destino->respostas[0], (std::pair<bool, Json>{true, 2}));
}

}  // namespace
}  // namespace vantri::plataforma::shell

// The setup hook against a recording application core: the update task is spawned before the
// window is asked for, the window is exactly the program's, and a window failure comes back.
#include <gtest/gtest.h>

#include <mutex>

#include "app/configurar_app.hpp"

namespace vantri::app {
namespace {

namespace shell = plataforma::shell;

// Core that logs, under its mutex, each call to runtime() and criar_janela_web in the order they
// come, keeps the last window attributes it was handed, and answers window creation with
// resultado_janela; the data directory always fails, and no plug-in or state is ever found.
struct NucleoGravado : shell::ControleApp::Nucleo {
  plataforma::runtime::Runtime rt;
  shell::ConfiguracaoApp cfg;
  std::mutex mutex;
  std::vector<std::string> eventos;
  std::optional<shell::AtributosJanela> janela;
  // A default-constructed std::expected<void, ...> holds a value, so window creation succeeds
  // unless a test stores an error here.
  std::expected<void, std::string> resultado_janela;

  // Appends under the mutex; the tests read eventos under the same lock.
  void anotar(std::string e) {
    std::lock_guard l(mutex);
    eventos.push_back(std::move(e));
  }
  // The logged "runtime" entry is what the tests take as the update task being spawned, so it has
  // to come before "janela".
  plataforma::runtime::Runtime& runtime() override {
    anotar("runtime");
    return rt;
  }
  const shell::ConfiguracaoApp& configuracao() const override { return cfg; }
  std::expected<std::filesystem::path, std::string> resolver_diretorio_dados() const override {
    return std::unexpected(std::string("sem casa"));
  }
  // Moves the attributes into janela and returns whatever outcome the test preset.
  std::expected<void, std::string> criar_janela_web(shell::AtributosJanela a) override {
    anotar("janela");
    janela.emplace(std::move(a));
    return resultado_janela;
  }
  shell::Plugin* plugin(std::string_view) const override { return nullptr; }
  std::shared_ptr<void> estado(std::type_index) const override { return nullptr; }
};

TEST(ConfigurarApp, TarefaAntesDaJanelaEAJanelaDoPrograma) {
  auto nucleo = std::make_shared<NucleoGravado>();
  // The hook gets a ControleApp that wraps the shared core, so the core can be inspected after the
  // hook returns.
  ASSERT_TRUE(configurar_app(shell::ControleApp(nucleo)).has_value());
  {
    std::lock_guard l(nucleo->mutex);
    // There must be at least the two entries "runtime" and "janela": the first entry is the task,
    // and exactly one window is requested.
    ASSERT_GE(nucleo->eventos.size(), 2u);
    EXPECT_EQ(nucleo->eventos[0], "runtime");
    EXPECT_EQ(std::count(nucleo->eventos.begin(), nucleo->eventos.end(), "janela"), 1);
  }
  ASSERT_TRUE(nucleo->janela.has_value());
  const auto& j = *nucleo->janela;
  EXPECT_EQ(j.rotulo, "main");
  const auto* externa = std::get_if<shell::PaginaExterna>(&j.conteudo);
  ASSERT_NE(externa, nullptr);
  // The expected URL is built from config::DOMINIO_SERVICO plus the fixed path and query.
  EXPECT_EQ(externa->url.href(),
            "https://" + std::string(config::DOMINIO_SERVICO) + "/app?src=desktop");
  EXPECT_EQ(j.titulo, "Vantri");
  EXPECT_EQ(j.tamanho_interno.largura, 1100);
  EXPECT_EQ(j.tamanho_interno.altura, 780);
  EXPECT_EQ(j.largura_minima, 380);
  EXPECT_EQ(j.altura_minima, 560);
  EXPECT_TRUE(j.redimensionavel);
  EXPECT_EQ(j.agente_usuario,
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
            "Gecko) Version/17.0 Safari/605.1.15 VantriDesktop/0.3.0");
  // The length check pins the exact string, so a stray or missing character fails too.
  EXPECT_EQ(j.agente_usuario->size(), 137u);
  EXPECT_TRUE(j.ao_navegar);
  EXPECT_TRUE(j.ao_baixar);
  nucleo->janela.reset();  // its callbacks hold the application: let it go
}

TEST(ConfigurarApp, FalhaDaJanelaVoltaComATarefaJaDisparada) {
  auto nucleo = std::make_shared<NucleoGravado>();
  // Makes criar_janela_web fail, so the hook has to return that failure.
  nucleo->resultado_janela = std::unexpected(std::string("sem tela"));
  auto r = configurar_app(shell::ControleApp(nucleo));
  ASSERT_FALSE(r.has_value());
  // The window's error string comes back unchanged.
  EXPECT_EQ(r.error(), "sem tela");
  std::lock_guard l(nucleo->mutex);
  EXPECT_EQ(nucleo->eventos.front(), "runtime");
  // Released for the same reason as in the previous test.
  nucleo->janela.reset();
}

}  // namespace
}  // namespace vantri::app

// The running application on GTK: the ControleApp core the shell hands to the program (its
// configuration, task runtime, data directory, plug-ins, managed state and windows) and the
// route of page calls to the gate and the handlers.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "plataforma/shell/construtor_app.hpp"
#include "plataforma/shell/controle_app.hpp"
#include "plataforma/shell/ponte_webkit.hpp"

typedef struct _GtkApplication GtkApplication;

namespace vantri::plataforma::shell {

class AplicacaoGtk final : public ControleApp::Nucleo,
                           public std::enable_shared_from_this<AplicacaoGtk> {
 public:
  AplicacaoGtk(ConstrutorApp construtor, ConfiguracaoApp configuracao,
               runtime::AjustesRuntime ajustes = {});
  ~AplicacaoGtk() override;

  runtime::Runtime& runtime() override { return *runtime_; }
  const ConfiguracaoApp& configuracao() const override { return configuracao_; }
  std::expected<std::filesystem::path, std::string> resolver_diretorio_dados() const override;
  std::expected<void, std::string> criar_janela_web(AtributosJanela atributos) override;
  Plugin* plugin(std::string_view nome) const override;
  std::shared_ptr<void> estado(std::type_index tipo) const override;
  void sair(int codigo) override;

  ControleApp controle() { return ControleApp(shared_from_this()); }

  // Main thread: the GTK application while its loop runs; null before and after.
  void ligar(GtkApplication* aplicacao) { aplicacao_ = aplicacao; }
  void iniciar_plugins();
  // Runs the setup hook once; its failure text when it fails.
  std::expected<void, std::string> configurar();
  int codigo_saida() const { return codigo_saida_.load(); }

 private:
  void receber(const std::string& rotulo, ChamadaRecebida chamada);

  ConfiguracaoApp configuracao_;
  std::unique_ptr<runtime::Runtime> runtime_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  ManipuladorComandos manipulador_;
  GanchoConfiguracao gancho_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> estados_;
  GtkApplication* aplicacao_ = nullptr;
  std::set<std::string> janelas_;  // labels of open windows, main thread only
  std::atomic<int> codigo_saida_{0};
};

}  // namespace vantri::plataforma::shell

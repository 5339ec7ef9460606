// ControleApp's core on GTK. Window callbacks hold only a weak reference to it, so a window never
// keeps the application alive; the runtime is shut down on a thread of its own so that neither
// the main thread nor a task holding the last reference waits for running work.
#include "plataforma/shell/aplicacao_gtk.hpp"

#include <gtk/gtk.h>

#include <thread>

#include "plataforma/shell/diretorios.hpp"
#include "plataforma/shell/encaminhar_chamada.hpp"
#include "plataforma/shell/janela_webkit.hpp"

namespace vantri::plataforma::shell {

AplicacaoGtk::AplicacaoGtk(ConstrutorApp construtor, ConfiguracaoApp configuracao,
                           runtime::AjustesRuntime ajustes)
    : configuracao_(std::move(configuracao)),
      runtime_(std::make_unique<runtime::Runtime>(ajustes)),
      plugins_(std::move(construtor.plugins_)),
      manipulador_(std::move(construtor.manipulador_)),
      gancho_(std::move(construtor.gancho_)),
      estados_(std::move(construtor.estados_)) {}

AplicacaoGtk::~AplicacaoGtk() {
  // Tasks still running end with the process; nobody here waits for them.
  std::thread([r = std::move(runtime_)]() mutable { r.reset(); }).detach();
}

std::expected<std::filesystem::path, std::string> AplicacaoGtk::resolver_diretorio_dados() const {
  return diretorio_dados_app(configuracao_.identificador);
}

Plugin* AplicacaoGtk::plugin(std::string_view nome) const {
  for (const auto& p : plugins_) {
    if (p->nome() == nome) return p.get();
  }
  return nullptr;
}

std::shared_ptr<void> AplicacaoGtk::estado(std::type_index tipo) const {
  auto it = estados_.find(tipo);
  return it == estados_.end() ? nullptr : it->second;
}

void AplicacaoGtk::sair(int codigo) {
  codigo_saida_.store(codigo);
  // This may be called from any thread: the quit itself happens on the main loop.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer dados) -> gboolean {
        if (auto app = static_cast<std::weak_ptr<AplicacaoGtk>*>(dados)->lock()) {
          if (app->aplicacao_ != nullptr) g_application_quit(G_APPLICATION(app->aplicacao_));
        }
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<AplicacaoGtk>(weak_from_this()),
      [](gpointer dados) { delete static_cast<std::weak_ptr<AplicacaoGtk>*>(dados); });
}

void AplicacaoGtk::iniciar_plugins() {
  const ControleApp app = controle();
  for (const auto& p : plugins_) p->iniciar(app);
}

std::expected<void, std::string> AplicacaoGtk::configurar() {
  if (!gancho_) return {};
  auto gancho = std::move(gancho_);
  gancho_ = nullptr;
  return gancho(controle());
}

void AplicacaoGtk::receber(const std::string& rotulo, ChamadaRecebida recebida) {
  ChamadaPagina chamada{std::move(recebida.comando),
                        std::move(recebida.carga),
                        rotulo,
                        std::move(recebida.pagina),
                        controle(),
                        std::move(recebida.respondedor)};
  encaminhar_chamada(
      std::move(chamada), configuracao_.tabela_comandos,
      [this](std::string_view nome) { return plugin(nome); }, manipulador_);
}

std::expected<void, std::string> AplicacaoGtk::criar_janela_web(AtributosJanela atributos) {
  if (!g_main_context_is_owner(g_main_context_default())) {
    return std::unexpected(std::string("windows are created on the main thread only"));
  }
  if (aplicacao_ == nullptr) return std::unexpected(std::string("the application is not running"));
  if (janelas_.contains(atributos.rotulo)) {
    return std::unexpected("a window labelled " + atributos.rotulo + " already exists");
  }
  std::vector<std::string> scripts;
  for (const auto& p : plugins_) scripts.push_back(p->script_pagina());

  const std::string rotulo = atributos.rotulo;
  std::weak_ptr<AplicacaoGtk> fraca = weak_from_this();
  auto janela = criar_janela_webkit(
      aplicacao_, std::move(atributos),
      [fraca, rotulo](ChamadaRecebida chamada) {
        // Dropping the call here rejects it: the application is gone.
        if (auto app = fraca.lock()) app->receber(rotulo, std::move(chamada));
      },
      scripts);
  if (!janela) return std::unexpected(janela.error());

  janelas_.insert(rotulo);
  struct Saida {
    std::weak_ptr<AplicacaoGtk> app;
    std::string rotulo;
  };
  g_signal_connect_data(
      *janela, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer dados) {
        auto* saida = static_cast<Saida*>(dados);
        if (auto app = saida->app.lock()) app->janelas_.erase(saida->rotulo);
      }),
      new Saida{fraca, rotulo},
      [](gpointer dados, GClosure*) { delete static_cast<Saida*>(dados); }, G_CONNECT_DEFAULT);
  return {};
}

}  // namespace vantri::plataforma::shell

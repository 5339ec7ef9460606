// ControleApp: the cheap, copyable handle to the running application. Every copy reaches the same
// application: its configuration, windows, managed state, path resolver, plug-ins and task runtime.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "plataforma/runtime/runtime.hpp"
#include "plataforma/shell/configuracao_app.hpp"
#include "plataforma/shell/janela.hpp"
#include "plataforma/shell/plugin.hpp"

namespace vantri::plataforma::shell {

class ControleApp {
 public:
  // What a running application provides. The shell implements it; tests may too.
  class Nucleo {
   public:
    virtual ~Nucleo() = default;
    virtual runtime::Runtime& runtime() = 0;
    virtual const ConfiguracaoApp& configuracao() const = 0;
    // The application data directory; fails when no home directory can be found.
    virtual std::expected<std::filesystem::path, std::string> resolver_diretorio_dados() const = 0;
    // Main thread only. The shell keeps the window; an error when it cannot be created.
    virtual std::expected<void, std::string> criar_janela_web(AtributosJanela atributos) = 0;
    virtual Plugin* plugin(std::string_view nome) const = 0;
    virtual std::shared_ptr<void> estado(std::type_index tipo) const = 0;
    // Ends the event loop; rodar_app then returns `codigo`. Any thread.
    virtual void sair(int codigo) { (void)codigo; }
  };

  explicit ControleApp(std::shared_ptr<Nucleo> nucleo) : nucleo_(std::move(nucleo)) {}

  runtime::Runtime& runtime() const { return nucleo_->runtime(); }
  void disparar_tarefa(std::move_only_function<void()> tarefa) const {
    nucleo_->runtime().disparar_tarefa(std::move(tarefa));
  }
  const ConfiguracaoApp& configuracao() const { return nucleo_->configuracao(); }
  std::expected<std::filesystem::path, std::string> resolver_diretorio_dados() const {
    return nucleo_->resolver_diretorio_dados();
  }
  std::expected<void, std::string> criar_janela_web(AtributosJanela atributos) const {
    return nucleo_->criar_janela_web(std::move(atributos));
  }
  void sair(int codigo) const { nucleo_->sair(codigo); }
  // The registered plug-in of type P (P::NOME names it), or null.
  template <class P>
  P* plugin() const {
    return dynamic_cast<P*>(nucleo_->plugin(P::NOME));
  }
  // Managed state of type T registered on the builder, or null.
  template <class T>
  std::shared_ptr<T> estado() const {
    return std::static_pointer_cast<T>(nucleo_->estado(std::type_index(typeid(T))));
  }

 private:
  std::shared_ptr<Nucleo> nucleo_;
};

}  // namespace vantri::plataforma::shell

// The application builder and rodar_app: how a program puts the shell together and runs it.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "plataforma/shell/chamada_pagina.hpp"
#include "plataforma/shell/configuracao_app.hpp"
#include "plataforma/shell/controle_app.hpp"
#include "plataforma/shell/plugin.hpp"

namespace vantri::plataforma::shell {

// Takes an admitted call not addressed to a plug-in. Returns false, leaving the call untouched,
// when it has no such command: the shell then rejects it with "Command {} not found".
using ManipuladorComandos = std::function<bool(ChamadaPagina&)>;
// Runs once on the main thread when the event loop is ready.
using GanchoConfiguracao = std::move_only_function<std::expected<void, std::string>(ControleApp)>;

class ConstrutorApp {
 public:
  ConstrutorApp& registrar_plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
  }
  ConstrutorApp& manipulador_comandos(ManipuladorComandos manipulador) {
    manipulador_ = std::move(manipulador);
    return *this;
  }
  ConstrutorApp& gancho_configuracao(GanchoConfiguracao gancho) {
    gancho_ = std::move(gancho);
    return *this;
  }
  // State that every ControleApp reaches with estado<T>().
  template <class T>
  ConstrutorApp& gerenciar(std::shared_ptr<T> estado) {
    estados_[std::type_index(typeid(T))] = std::move(estado);
    return *this;
  }

  std::vector<std::unique_ptr<Plugin>> plugins_;
  ManipuladorComandos manipulador_;
  GanchoConfiguracao gancho_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> estados_;
};

// Builds the shell from the builder and the record and runs its event loop on the calling (main)
// thread. A shell that cannot be built comes back as an error; otherwise the loop's exit code
// comes back when the loop ends.
std::expected<int, std::string> rodar_app(ConstrutorApp construtor, ConfiguracaoApp configuracao);

}  // namespace vantri::plataforma::shell

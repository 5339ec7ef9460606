// A plug-in of the shell: a name, a script for every page, and page commands addressed to it as
// "plugin:<name>|<command>".
#pragma once

#include <string>
#include <string_view>

#include "plataforma/shell/configuracao_app.hpp"

namespace vantri::plataforma::shell {

struct ChamadaPagina;
class ControleApp;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view nome() const = 0;

  // JavaScript run at the start of every page and frame of every window, in the page's world.
  virtual std::string script_pagina() const { return {}; }

  // Called once on the main thread when the shell is built, before the setup hook.
  virtual void iniciar(const ControleApp& app) { (void)app; }

  // An admitted call of one of the plug-in's commands. `escopo` is the scope of the entry that
  // admitted it (null when it has none). Return false, leaving the call untouched, when there is
  // no such command; otherwise the plug-in now owns the answer (it moves the responder out).
  virtual bool tratar_comando(ChamadaPagina& chamada, std::string_view comando,
                              const EscopoComando* escopo) {
    (void)chamada, (void)comando, (void)escopo;
    return false;
  }
};

}  // namespace vantri::plataforma::shell

// The update task: once per launch, check for a newer signed build and install it.
#pragma once

#include "plataforma/shell/controle_app.hpp"

namespace vantri::app {

void tarefa_atualizacao(plataforma::shell::ControleApp app);

}  // namespace vantri::app

// PLACEHOLDER: the update task replaces this.
#include "app/tarefa_atualizacao.hpp"

namespace vantri::app {

void tarefa_atualizacao(plataforma::shell::ControleApp) {}

}  // namespace vantri::app

// The vault's command dispatcher: on the thread that delivers page calls it only matches the name
// and starts the call's task; no vault work runs here.
#include "cofre_bio/despachar_comando.hpp"

#include <utility>

#include "cofre_bio/tarefas_comando.hpp"

namespace vantri::cofre_bio {

namespace shell = plataforma::shell;

bool despachar_comando(shell::ChamadaPagina& chamada) {
  auto comando = identificar_comando(chamada.comando);
  if (!comando) return false;

  // From here the call belongs to the task.
  shell::ChamadaPagina propria = std::move(chamada);
  shell::ControleApp app = propria.app;
  if (*comando == Comando::kDisponivel) {
    // Only the responder goes on; the arguments are never looked at.
    app.disparar_tarefa([respondedor = std::move(propria.respondedor), &runtime = app.runtime(),
                         servicos = app.estado<ServicosCofre>()]() mutable {
      tarefa_disponivel(std::move(respondedor), runtime, std::move(servicos));
    });
    return true;
  }
  app.disparar_tarefa([comando = *comando, chamada = std::move(propria)]() mutable {
    tarefa_comando(comando, std::move(chamada));
  });
  return true;
}

}  // namespace vantri::cofre_bio

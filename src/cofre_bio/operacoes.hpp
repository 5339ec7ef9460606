// The four blocking vault operations behind the page commands. Each runs to its end on one
// blocking-pool thread and may wait there for the user's fingerprint.
#pragma once

#include <filesystem>

#include "cofre_bio/pedido.hpp"
#include "cofre_bio/respostas.hpp"
#include "cofre_bio/servicos_cofre.hpp"

namespace vantri::cofre_bio {

// cofre_bio_disponivel: {"disponivel": bool, "motivo": "ok" | "sem_cadastro" | "bloqueado" |
// "sem_hardware"}.
Desfecho consultar_disponibilidade(ServicosCofre& servicos);

// cofre_bio_apagar: erases the credential `credId` names, if any; always {}.
Desfecho apagar_credencial(ServicosCofre& servicos, std::filesystem::path base, Pedido pedido);

// cofre_bio_registrar: after one fingerprint, a new credential: {"credId", "segredo"}.
Desfecho registrar_credencial(ServicosCofre& servicos, std::filesystem::path base, Pedido pedido);

// cofre_bio_avaliar: after one fingerprint, {"segredo"} of the credential `credId`, or
// {"motivo", "segredo": null} when it is gone or the enrolled fingers changed.
Desfecho desbloquear_segredo(ServicosCofre& servicos, std::filesystem::path base, Pedido pedido);

}  // namespace vantri::cofre_bio

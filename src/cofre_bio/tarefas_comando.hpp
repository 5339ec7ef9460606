// The command tasks: one per page call, on a worker thread; each reads its request, runs its
// vault operation on the blocking pool and answers the call once.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "cofre_bio/servicos_cofre.hpp"
#include "plataforma/runtime/runtime.hpp"
#include "plataforma/shell/chamada_pagina.hpp"

namespace vantri::cofre_bio {

enum class Comando { kApagar, kAvaliar, kRegistrar, kDisponivel };

// The command of that exact name (length first, then bytes), or none.
std::optional<Comando> identificar_comando(std::string_view nome);

std::string_view nome_comando(Comando comando);

// cofre_bio_apagar, cofre_bio_avaliar, cofre_bio_registrar: the whole call is the task's.
void tarefa_comando(Comando comando, plataforma::shell::ChamadaPagina chamada);

// cofre_bio_disponivel: needs only the responder, the runtime and the vault's services.
void tarefa_disponivel(plataforma::shell::Respondedor respondedor,
                       plataforma::runtime::Runtime& runtime,
                       std::shared_ptr<ServicosCofre> servicos);

}  // namespace vantri::cofre_bio

// The vault's command dispatcher: matches the four command names and starts each call's task.
#pragma once

#include "plataforma/shell/chamada_pagina.hpp"

namespace vantri::cofre_bio {

// True when the name is a vault command: the call then belongs to the task just started.
bool despachar_comando(plataforma::shell::ChamadaPagina& chamada);

}  // namespace vantri::cofre_bio

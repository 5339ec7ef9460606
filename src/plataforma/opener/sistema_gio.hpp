// The opener's system calls on Linux: GIO's default handlers and org.freedesktop.FileManager1.
#pragma once

#include <chrono>
#include <memory>

#include "plataforma/opener/opener.hpp"

namespace vantri::plataforma::opener {

// How long a file manager may take to answer ShowItems (activation included) before the folder
// is opened instead.
inline constexpr std::chrono::milliseconds ESPERA_GERENCIADOR{3000};

std::shared_ptr<SistemaAbertura> criar_sistema_gio(
    std::chrono::milliseconds espera_gerenciador = ESPERA_GERENCIADOR);

}  // namespace vantri::plataforma::opener

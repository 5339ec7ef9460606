// The error value of the update plug-in: a short English description of what failed. The update
// task drops these; tests and the benchmark program read them.
#pragma once

#include <string>

namespace vantri::plataforma::atualizador {

struct ErroAtualizador {
  std::string mensagem;
};

}  // namespace vantri::plataforma::atualizador

// The vault's managed state: the two platform ports its operations work through. `main` registers
// it on the application builder; command tasks reach it with app.estado<ServicosCofre>().
#pragma once

#include <memory>

#include "plataforma/biometria/biometria.hpp"
#include "plataforma/chaveiro/chaveiro.hpp"

namespace vantri::cofre_bio {

struct ServicosCofre {
  std::shared_ptr<plataforma::chaveiro::Chaveiro> chaveiro;
  std::shared_ptr<plataforma::biometria::Biometria> biometria;
};

}  // namespace vantri::cofre_bio

// The fingerprint prompt as a GTK window on the application's active window.
#pragma once

#include <memory>

#include "plataforma/biometria/fprintd/apresentador.hpp"

namespace vantri::plataforma::biometria::fprintd {

// Opens and closes its window on the main thread (through the default main context), whatever
// thread asks. Without a running GTK application nothing is shown and the scan still works.
std::shared_ptr<Apresentador> criar_apresentador_gtk();

}  // namespace vantri::plataforma::biometria::fprintd

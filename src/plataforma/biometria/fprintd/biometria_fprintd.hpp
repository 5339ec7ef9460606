// The biometric port on fprintd (net.reactivated.Fprint on the system bus). Built by main through
// the factory below, with the GTK prompt from apresentador_gtk.hpp.
#pragma once

#include <chrono>
#include <memory>

#include "plataforma/biometria/biometria.hpp"
#include "plataforma/biometria/fprintd/apresentador.hpp"

namespace vantri::plataforma::biometria::fprintd {

// LAErrorNotInteractive: an evaluation asked of a context that does not allow interaction fails
// at once with this code, and no prompt is shown.
inline constexpr CodigoErro kErroNaoInterativo = -1004;

struct OpcoesFprintd {
  std::chrono::milliseconds prazo_chamada{5000};  // time limit of one D-Bus call
  int tentativas = 3;                             // scans that do not match before failing
};

// - Availability: no bus, no fprintd or no reader: -6; no enrolled finger: -7.
// - Domain state: a BLAKE2b digest of the default reader's name and the caller's enrolled
//   fingers; it changes when a finger is enrolled or removed (not when one is re-enrolled).
// - Evaluation: claims the reader and verifies "any" finger while the prompt is open; a match
//   succeeds; `tentativas` non-matching scans give -1; the reader disconnecting, fprintd leaving
//   the bus or a D-Bus failure give -4 (or -1); cancelling or closing the prompt gives -2, its
//   fallback button -3; a context destroyed mid-verification stops it and drops the reply. The
//   reader is always released. The reply comes once, on a thread of the context's own.
std::unique_ptr<Biometria> criar_biometria_fprintd(std::shared_ptr<Apresentador> apresentador,
                                                   OpcoesFprintd opcoes = {});

}  // namespace vantri::plataforma::biometria::fprintd

// The biometric-domain state of a reader: a digest of its identity and its enrolled fingers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantri::plataforma::biometria::fprintd {

// 32 bytes of BLAKE2b over the reader's name and the fingers in sorted order; none when libsodium
// cannot start.
std::optional<std::vector<std::uint8_t>> resumo_estado_dominio(const std::string& leitor,
                                                               std::vector<std::string> dedos);

}  // namespace vantri::plataforma::biometria::fprintd

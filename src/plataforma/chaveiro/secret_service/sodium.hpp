// Random bytes and digests for the Secret Service adapter, from libsodium.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vantri::plataforma::chaveiro::secret_service {

// Fills `destino` with random bytes; false when libsodium cannot start.
bool preencher_aleatorio(std::span<std::uint8_t> destino);

// The lower-case hex of a 32-byte BLAKE2b digest of `bytes`; empty when libsodium cannot start.
std::string resumo_hex(std::span<const std::uint8_t> bytes);

}  // namespace vantri::plataforma::chaveiro::secret_service

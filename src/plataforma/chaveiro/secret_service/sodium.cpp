// libsodium behind the Secret Service adapter: every use checks sodium_init first.
#include "plataforma/chaveiro/secret_service/sodium.hpp"

#include <sodium.h>

#include <array>

namespace vantri::plataforma::chaveiro::secret_service {

namespace {
bool iniciar() { return sodium_init() >= 0; }  // 1 when already started: also fine
}  // namespace

bool preencher_aleatorio(std::span<std::uint8_t> destino) {
  if (!iniciar()) return false;
  randombytes_buf(destino.data(), destino.size());
  return true;
}

std::string resumo_hex(std::span<const std::uint8_t> bytes) {
  if (!iniciar()) return {};
  std::array<unsigned char, crypto_generichash_BYTES> resumo{};
  crypto_generichash(resumo.data(), resumo.size(), bytes.data(), bytes.size(), nullptr, 0);
  std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), resumo.data(), resumo.size());
  return std::string(hex.data());
}

}  // namespace vantri::plataforma::chaveiro::secret_service

// Generic-password items of the user's default Secret Service collection, reached through
// libsecret with a time limit on every call. Failures come back as keychain statuses.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plataforma/chaveiro/chaveiro.hpp"

namespace vantri::plataforma::chaveiro::secret_service {

// Attribute names and values of one item (the schema's names; see servico_secret.cpp).
using Atributos = std::map<std::string, std::string>;

inline constexpr const char* kAtributoServico = "service";
inline constexpr const char* kAtributoConta = "account";
inline constexpr const char* kAtributoProtecao = "protecao";
inline constexpr const char* kAtributoEstadoDominio = "estado-dominio";

// One keychain operation on the Secret Service: one time limit for all its calls, and the default
// collection checked once, when it opens, so that no call ever waits on an unlock prompt. A locked
// collection answers kInteracaoNaoPermitida; a missing bus or service kIndisponivel; a daemon that
// does not answer within the time limit, or any other D-Bus failure, kComponenteInterno.
class SessaoSecret {
 public:
  static std::expected<std::unique_ptr<SessaoSecret>, OSStatus> abrir(
      std::chrono::milliseconds prazo);
  ~SessaoSecret();
  SessaoSecret(const SessaoSecret&) = delete;
  SessaoSecret& operator=(const SessaoSecret&) = delete;

  // The attributes of every item matching `filtro`.
  std::expected<std::vector<Atributos>, OSStatus> buscar(const Atributos& filtro) const;
  // The secret of the item matching `filtro`, or none when there is no such item.
  std::expected<std::optional<BytesSecretos>, OSStatus> ler(const Atributos& filtro) const;
  // Stores a new item (an item with exactly these attributes is replaced).
  OSStatus guardar(const Atributos& atributos, const std::string& rotulo,
                   std::span<const std::uint8_t> dados) const;
  // Deletes every item matching `filtro`; false when nothing matched.
  std::expected<bool, OSStatus> apagar(const Atributos& filtro) const;

  class Prazo;

 private:
  explicit SessaoSecret(std::unique_ptr<Prazo> prazo);
  std::unique_ptr<Prazo> prazo_;
};

}  // namespace vantri::plataforma::chaveiro::secret_service

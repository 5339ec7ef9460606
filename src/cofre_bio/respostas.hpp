// What the vault gives the page: the ErroCofre refusal, the answer without a secret, the Base64url
// text of bytes, and the vault code of a biometric error.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "plataforma/json/json.hpp"

namespace vantri::cofre_bio {

// The end of a vault operation: an answer (the promise resolves with it) or a refusal, an
// ErroCofre object (the promise rejects with it).
using Desfecho = std::expected<Json, Json>;

// {"code": code, "message": message}.
Json erro_json(std::string_view code, std::string_view message);

// The refusal for an operation that could not run to its end: {"code":"erro","message":"falha
// interna"}.
Json falha_interna();

// {"motivo": motivo, "segredo": null}.
Json resposta_sem_segredo(std::string_view motivo);

// Base64 with the URL-safe alphabet, no padding, no line breaks.
std::string codificar_base64url(std::span<const std::uint8_t> bytes);

// "cancelado", "bloqueado" or "erro" for a LocalAuthentication error code (0: no error object).
std::string_view codigo_cofre(std::int64_t codigo);

// Overwrites every text in the value with zeros, for answers that carried a secret.
void apagar_textos(Json& valor);

}  // namespace vantri::cofre_bio

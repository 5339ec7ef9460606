// The vault's answer shapes, its Base64url encoder and its table of biometric error codes.
#include "cofre_bio/respostas.hpp"

#include <string.h>

#include "plataforma/biometria/biometria.hpp"

namespace vantri::cofre_bio {

namespace biometria = plataforma::biometria;

// Both parts are copied into owned strings, so the views passed in may end right after the call.
Json erro_json(std::string_view code, std::string_view message) {
  Json erro = Json::object();
  erro["code"] = std::string(code);
  erro["message"] = std::string(message);
  return erro;
}

Json falha_interna() { return erro_json("erro", "falha interna"); }

Json resposta_sem_segredo(std::string_view motivo) {
  Json resposta = Json::object();
  resposta["segredo"] = nullptr;
  resposta["motivo"] = std::string(motivo);
  return resposta;
}

// Each group of three bytes gives four characters, a last group of one byte gives two, and a last
// group of two gives three. Example: 0xFF 0xFF gives indexes 63, 63, 60, so "__8". So 16 bytes
// give 22 characters and 32 bytes give 43.
std::string codificar_base64url(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::size_t n = bytes.size();
  std::string saida;
  // 4n/3 plus three is never shorter than the output, so the appends below do not reallocate.
  saida.reserve(4 * n / 3 + 3);
  for (std::size_t i = 0; i < n; i += 3) {
    const std::size_t resto = n - i;
    const std::uint8_t b0 = bytes[i];
    const std::uint8_t b1 = resto > 1 ? bytes[i + 1] : 0;
    const std::uint8_t b2 = resto > 2 ? bytes[i + 2] : 0;
    saida += kAlfabeto[b0 >> 2];
    saida += kAlfabeto[((b0 & 3) << 4) | (b1 >> 4)];
    if (resto > 1) saida += kAlfabeto[((b1 & 15) << 2) | (b2 >> 6)];
    if (resto > 2) saida += kAlfabeto[b2 & 63];
  }
  return saida;
}

// The four ways a prompt can be dismissed all collapse to "cancelado"; 0 and any unknown code fall
// to "erro".
std::string_view codigo_cofre(std::int64_t codigo) {
  switch (codigo) {
    case biometria::kErroUsuarioCancelou:
    case biometria::kErroUsuarioAlternativa:
    case biometria::kErroSistemaCancelou:
    case biometria::kErroAppCancelou:
      return "cancelado";
    case biometria::kErroBiometriaBloqueada:
      return "bloqueado";
    default:
      return "erro";
  }
}

// Strings keep their length and become runs of NUL bytes. Arrays and objects are walked
// recursively through their values, but object keys and non-string scalars are left as they are.
void apagar_textos(Json& valor) {
  if (valor.is_string()) {
    auto& texto = valor.get_ref<std::string&>();
    if (!texto.empty()) explicit_bzero(texto.data(), texto.size());
  } else if (valor.is_structured()) {
    for (auto& membro : valor) apagar_textos(membro);
  }
}

}  // namespace vantri::cofre_bio

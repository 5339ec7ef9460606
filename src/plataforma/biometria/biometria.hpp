// The biometric port: an authentication context in the shape of LocalAuthentication's LAContext,
// with its error codes. Adapters: an in-memory one for tests, and fprintd on Linux.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantri::plataforma::biometria {

// LocalAuthentication's error codes (LAError), kept with their numbers.
using CodigoErro = std::int64_t;
inline constexpr CodigoErro kErroAutenticacaoFalhou = -1;     // LAErrorAuthenticationFailed
inline constexpr CodigoErro kErroUsuarioCancelou = -2;         // LAErrorUserCancel
inline constexpr CodigoErro kErroUsuarioAlternativa = -3;      // LAErrorUserFallback
inline constexpr CodigoErro kErroSistemaCancelou = -4;         // LAErrorSystemCancel
inline constexpr CodigoErro kErroSenhaNaoDefinida = -5;        // LAErrorPasscodeNotSet
inline constexpr CodigoErro kErroBiometriaIndisponivel = -6;   // LAErrorBiometryNotAvailable
inline constexpr CodigoErro kErroBiometriaNaoCadastrada = -7;  // LAErrorBiometryNotEnrolled
inline constexpr CodigoErro kErroBiometriaBloqueada = -8;      // LAErrorBiometryLockout
inline constexpr CodigoErro kErroAppCancelou = -9;             // LAErrorAppCancel
inline constexpr CodigoErro kErroContextoInvalido = -10;       // LAErrorInvalidContext

// An error object of the framework (NSError): its code and a description for people.
struct ErroBiometria {
  CodigoErro code = 0;
  std::string descricao;
};

// The reply of an evaluation (the reply block): called at most once, on a thread of the adapter's
// own, never the caller's. An adapter may also drop it without calling it.
using RespostaAvaliacao = std::move_only_function<void(bool sucesso, std::optional<ErroBiometria> erro)>;

// One authentication context (LAContext). Every evaluation uses the biometrics-only policy.
class Contexto {
 public:
  virtual ~Contexto() = default;

  virtual void definir_titulo_alternativo(std::string titulo) = 0;  // setLocalizedFallbackTitle:
  virtual void definir_titulo_cancelar(std::string titulo) = 0;     // setLocalizedCancelTitle:
  virtual void definir_interacao_nao_permitida(bool valor) = 0;     // setInteractionNotAllowed:
  virtual bool interacao_nao_permitida() const = 0;

  // canEvaluatePolicy:error:. False with an error object, or false with none.
  virtual bool pode_avaliar_politica(std::optional<ErroBiometria>& erro) = 0;

  // evaluatedPolicyDomainState: bytes that stay the same while the enrolled fingers do, or none.
  virtual std::optional<std::vector<std::uint8_t>> estado_dominio_politica() const = 0;

  // evaluatePolicy:localizedReason:reply:. Returns at once; the prompt shows `razao` and the
  // titles set above; `resposta` gets the outcome as described at RespostaAvaliacao.
  virtual void avaliar_politica(std::string razao, RespostaAvaliacao resposta) = 0;

  // Whether an evaluation of this context succeeded: a keychain adapter lets a protected item be
  // read with it without a second prompt.
  virtual bool avaliado() const = 0;
};

// The framework: makes contexts (LAContext new). Null when no context can be made.
class Biometria {
 public:
  virtual ~Biometria() = default;
  virtual std::unique_ptr<Contexto> novo_contexto() = 0;
};

}  // namespace vantri::plataforma::biometria
